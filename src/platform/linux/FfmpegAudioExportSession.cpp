/*
 * Exports the chosen audio stream of a movie into an M4A file. create opens the input and picks
 * FFmpeg's best audio stream. It refuses a stream that is not AAC when either that stream's
 * decoder or an AAC encoder is missing, and it marks every other stream as discarded. exportTo
 * first creates the output file with mode 0600 and allocates the "ipod" muxer. Then copy passes
 * AAC packets through unchanged, while reencode runs them through a decoder, a resampler and
 * FfmpegAacEncoder. Both paths check the cancellation token once per packet read and end by
 * writing the trailer and closing the file.
 */
#include "platform/linux/FfmpegAudioExportSession.h"

#include "platform/linux/FfmpegAacEncoder.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The bit rate scales with the channel count: 64000 for mono, 128000 for stereo.
constexpr int kAacBitRatePerChannel = 64000;

Error cancelledError() { return Error(ErrorDomain::cancelled, 0, QStringLiteral("audio export cancelled")); }

// The output file is created private before FFmpeg opens it (FFmpeg would create it 0666 & umask).
Result<void, Error> createPrivateFile(const QByteArray &path)
{
    // Only creates or empties the file; O_NOFOLLOW makes the open fail when the path's last
    // component is a symbolic link. The descriptor is closed straight away, and avio_open later
    // opens the same path again to write.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(Error::posix(errno, QStringLiteral("create audio file")));
    ::close(fd);
    return {};
}

struct SwrDeleter
{
    // swr_free takes a pointer to the pointer and nulls it, so the deleter passes the address of
    // its own copy.
    void operator()(SwrContext *s) const { swr_free(&s); }
};
} // namespace

std::unique_ptr<FfmpegAudioExportSession> FfmpegAudioExportSession::create(const QString &moviePath)
{
    auto input = Ffmpeg::openInput(moviePath);
    if (!input)
        return nullptr;
    // A negative result means the movie has no audio stream to use.
    const int stream = av_find_best_stream(input->get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return nullptr;
    const AVCodecParameters *par = input.value()->streams[stream]->codecpar;
    // An AAC stream is copied, so it needs neither decoder nor encoder; any other codec needs both
    // a decoder for itself and an AAC encoder.
    if (par->codec_id != AV_CODEC_ID_AAC
        && (!avcodec_find_decoder(par->codec_id) || !avcodec_find_encoder(AV_CODEC_ID_AAC)))
        return nullptr;
    // Discarding the other streams keeps the demuxer from delivering their packets, though both
    // loops still check stream_index.
    for (unsigned i = 0; i < input.value()->nb_streams; ++i)
        input.value()->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return std::unique_ptr<FfmpegAudioExportSession>(new FfmpegAudioExportSession(std::move(input).value(), stream));
}

Result<void, Error> FfmpegAudioExportSession::exportTo(const QString &outputPath, const CancellationToken &token)
{
    // encodeName gives the local 8-bit path for open(). FFmpeg gets the same bytes behind a
    // "file:" prefix, so the file protocol is used whatever the path contains.
    const QByteArray nativePath = QFile::encodeName(outputPath);
    if (auto created = createPrivateFile(nativePath); !created)
        return created;

    AVFormatContext *raw = nullptr;
    const QByteArray url = "file:" + nativePath;
    // The muxer is picked by name, not from the output path's extension.
    if (const int r = avformat_alloc_output_context2(&raw, nullptr, "ipod", url.constData()); r < 0)
        return fail(Ffmpeg::error(r, "create M4A muxer"));
    Ffmpeg::Output output(raw);

    const bool isAac = m_input->streams[m_stream]->codecpar->codec_id == AV_CODEC_ID_AAC;
    // The stream's codec decides the path: copy for AAC, reencode for anything else.
    return isAac ? copy(output.get(), token) : reencode(output.get(), token);
}

Result<void, Error> FfmpegAudioExportSession::copy(AVFormatContext *output, const CancellationToken &token)
{
    AVStream *in = m_input->streams[m_stream];
    AVStream *out = avformat_new_stream(output, nullptr);
    if (!out)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "add audio stream"));
    // The codec parameters, extradata included, are carried over unchanged. The input container's
    // tag is cleared because the M4A muxer may not accept it.
    if (const int r = avcodec_parameters_copy(out->codecpar, in->codecpar); r < 0)
        return fail(Ffmpeg::error(r, "copy audio parameters"));
    out->codecpar->codec_tag = 0; // the M4A muxer picks its own tag
    // Only a proposal: the muxer may pick another time base in avformat_write_header, which is why
    // packets are rescaled against out->time_base only after the header is written.
    out->time_base = in->time_base;
    // The muxer writes through output->pb, so it must be open before the header.
    if (const int r = avio_open(&output->pb, output->url, AVIO_FLAG_WRITE); r < 0)
        return fail(Ffmpeg::error(r, "open audio file"));
    if (const int r = avformat_write_header(output, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "write audio header"));

    Ffmpeg::Packet packet(av_packet_alloc());
    for (;;) {
        if (token.isCancelled())
            return fail(cancelledError());
        // End of file ends the loop; any other read error ends the export.
        const int read = av_read_frame(m_input.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return fail(Ffmpeg::error(read, "read audio"));
        if (packet->stream_index == m_stream) {
            av_packet_rescale_ts(packet.get(), in->time_base, out->time_base);
            // The output has one stream, at index 0. The input's byte position means nothing in
            // the new file, so it is cleared.
            packet->stream_index = 0;
            packet->pos = -1;
            if (const int r = av_interleaved_write_frame(output, packet.get()); r < 0)
                return fail(Ffmpeg::error(r, "write audio"));
        }
        // Every packet read, kept or skipped, is unreferenced before the next read reuses the
        // packet.
        av_packet_unref(packet.get());
    }
    // The trailer writes the file's index. Errors from flushing and closing are reported too,
    // because either can lose data.
    if (const int r = av_write_trailer(output); r < 0)
        return fail(Ffmpeg::error(r, "finish audio file"));
    if (const int r = avio_closep(&output->pb); r < 0)
        return fail(Ffmpeg::error(r, "close audio file"));
    return {};
}

Result<void, Error> FfmpegAudioExportSession::reencode(AVFormatContext *output, const CancellationToken &token)
{
    AVStream *in = m_input->streams[m_stream];
    // create already checked that this decoder exists.
    const AVCodec *decoderCodec = avcodec_find_decoder(in->codecpar->codec_id);
    Ffmpeg::Codec decoder(avcodec_alloc_context3(decoderCodec));
    if (!decoder)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "allocate audio decoder"));
    if (const int r = avcodec_parameters_to_context(decoder.get(), in->codecpar); r < 0)
        return fail(Ffmpeg::error(r, "set up audio decoder"));
    // Tells the decoder which time base the packet timestamps use.
    decoder->pkt_timebase = in->time_base;
    if (const int r = avcodec_open2(decoder.get(), decoderCodec, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "open audio decoder"));

    // The encoder gets at most two channels: 6 channels become 2, and 1 stays 1. The resampler
    // mixes the decoder's layout down to this one.
    const int channels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
    // A decoder that reports no sample rate is treated as 48000. Otherwise the decoder's rate is
    // kept if AAC supports it, or replaced by 48 kHz.
    const int rate = FfmpegAacEncoder::supportedSampleRate(decoder->sample_rate > 0 ? decoder->sample_rate : 48000);
    // The encoder adds its stream here, which has to happen before the header is written below.
    auto opened = FfmpegAacEncoder::open(output, rate, channels, int64_t(kAacBitRatePerChannel) * channels);
    if (!opened)
        return fail(opened.error());
    const std::unique_ptr<FfmpegAacEncoder> encoder = std::move(opened).value();
    if (const int r = avio_open(&output->pb, output->url, AVIO_FLAG_WRITE); r < 0)
        return fail(Ffmpeg::error(r, "open audio file"));
    if (const int r = avformat_write_header(output, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "write audio header"));

    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext *rawSwr = nullptr;
    // Converts from the decoder's layout, sample format and rate to planar float at the encoder's
    // rate and channel layout.
    if (const int r = swr_alloc_set_opts2(&rawSwr, &layout, AV_SAMPLE_FMT_FLTP, rate, &decoder->ch_layout,
                                          decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
        r < 0)
        return fail(Ffmpeg::error(r, "set up resampler"));
    std::unique_ptr<SwrContext, SwrDeleter> swr(rawSwr);
    if (const int r = swr_init(swr.get()); r < 0)
        return fail(Ffmpeg::error(r, "start resampler"));
    Ffmpeg::Frame decoded(av_frame_alloc());
    Ffmpeg::Packet packet(av_packet_alloc());
    if (!decoded || !packet)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "allocate audio buffers"));

    // swr_get_out_samples gives an upper bound on the output for this input plus whatever the
    // resampler still holds; a null frame flushes what it holds. The sample buffer is freed before
    // returning whether or not the push failed, and a conversion error is checked only after that.
    const auto convert = [&](const AVFrame *frame) -> Result<void, Error> {
        const int capacity = swr_get_out_samples(swr.get(), frame ? frame->nb_samples : 0);
        if (capacity <= 0)
            return {};
        uint8_t **planes = nullptr;
        if (const int r = av_samples_alloc_array_and_samples(&planes, nullptr, channels, capacity, AV_SAMPLE_FMT_FLTP, 0);
            r < 0)
            return fail(Ffmpeg::error(r, "allocate samples"));
        const int got = swr_convert(swr.get(), planes, capacity,
                                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                                    frame ? frame->nb_samples : 0);
        Result<void, Error> pushed;
        if (got > 0)
            pushed = encoder->push(reinterpret_cast<const float *const *>(planes), got);
        av_freep(&planes[0]);
        av_freep(&planes);
        if (got < 0)
            return fail(Ffmpeg::error(got, "convert audio"));
        return pushed;
    };
    // Takes every frame the decoder has ready and converts it. Only whole frames are then encoded,
    // so the FIFO holds no more than about one frame between packets. EAGAIN means another packet
    // is needed; EOF means the decoder has drained.
    const auto drainDecoder = [&]() -> Result<void, Error> {
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), decoded.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return {};
            if (r < 0)
                return fail(Ffmpeg::error(r, "decode audio"));
            auto converted = convert(decoded.get());
            av_frame_unref(decoded.get());
            if (!converted)
                return converted;
            if (auto encoded = encoder->encodeBuffered(false); !encoded)
                return encoded;
        }
    };

    for (;;) {
        if (token.isCancelled())
            return fail(cancelledError());
        const int read = av_read_frame(m_input.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return fail(Ffmpeg::error(read, "read audio"));
        if (packet->stream_index == m_stream) {
            // The packet is released right after sending, whether or not the send succeeded.
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            // A damaged packet is skipped, as players do; the rest of the sound is still wanted.
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                return fail(Ffmpeg::error(sent, "decode audio"));
            if (auto r = drainDecoder(); !r)
                return r;
        } else {
            av_packet_unref(packet.get());
        }
    }
    // The flushes run in order along the chain: the decoder's last frames go to the resampler,
    // then the resampler's held samples go to the encoder, and finish encodes the short tail and
    // drains the encoder. Each stage's tail has to reach the next stage before that stage is
    // flushed.
    avcodec_send_packet(decoder.get(), nullptr);
    if (auto r = drainDecoder(); !r)
        return r;
    if (auto r = convert(nullptr); !r)
        return r;
    if (auto r = encoder->finish(); !r)
        return r;
    // Same closing steps as in copy: the trailer, then a close whose errors are reported.
    if (const int r = av_write_trailer(output); r < 0)
        return fail(Ffmpeg::error(r, "finish audio file"));
    if (const int r = avio_closep(&output->pb); r < 0)
        return fail(Ffmpeg::error(r, "close audio file"));
    return {};
}
