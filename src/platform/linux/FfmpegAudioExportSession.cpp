#include "platform/linux/FfmpegAudioExportSession.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kAacBitRatePerChannel = 64000;

Error cancelledError() { return Error(ErrorDomain::cancelled, 0, QStringLiteral("audio export cancelled")); }

// The output file is created private before FFmpeg opens it (FFmpeg would create it 0666 & umask).
Result<void, Error> createPrivateFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(Error::posix(errno, QStringLiteral("create audio file")));
    ::close(fd);
    return {};
}

int supportedSampleRate(const AVCodec *encoder, int wanted)
{
    if (!encoder->supported_samplerates)
        return wanted;
    for (const int *rate = encoder->supported_samplerates; *rate; ++rate) {
        if (*rate == wanted)
            return wanted;
    }
    return 48000;
}

struct SwrDeleter
{
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct FifoDeleter
{
    void operator()(AVAudioFifo *f) const { av_audio_fifo_free(f); }
};
} // namespace

std::unique_ptr<FfmpegAudioExportSession> FfmpegAudioExportSession::create(const QString &moviePath)
{
    auto input = Ffmpeg::openInput(moviePath);
    if (!input)
        return nullptr;
    const int stream = av_find_best_stream(input->get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return nullptr;
    const AVCodecParameters *par = input.value()->streams[stream]->codecpar;
    if (par->codec_id != AV_CODEC_ID_AAC
        && (!avcodec_find_decoder(par->codec_id) || !avcodec_find_encoder(AV_CODEC_ID_AAC)))
        return nullptr;
    for (unsigned i = 0; i < input.value()->nb_streams; ++i)
        input.value()->streams[i]->discard = int(i) == stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    return std::unique_ptr<FfmpegAudioExportSession>(new FfmpegAudioExportSession(std::move(input).value(), stream));
}

Result<void, Error> FfmpegAudioExportSession::exportTo(const QString &outputPath, const CancellationToken &token)
{
    const QByteArray nativePath = QFile::encodeName(outputPath);
    if (auto created = createPrivateFile(nativePath); !created)
        return created;

    AVFormatContext *raw = nullptr;
    const QByteArray url = "file:" + nativePath;
    if (const int r = avformat_alloc_output_context2(&raw, nullptr, "ipod", url.constData()); r < 0)
        return fail(Ffmpeg::error(r, "create M4A muxer"));
    Ffmpeg::Output output(raw);

    const bool isAac = m_input->streams[m_stream]->codecpar->codec_id == AV_CODEC_ID_AAC;
    return isAac ? copy(output.get(), token) : reencode(output.get(), token);
}

Result<void, Error> FfmpegAudioExportSession::copy(AVFormatContext *output, const CancellationToken &token)
{
    AVStream *in = m_input->streams[m_stream];
    AVStream *out = avformat_new_stream(output, nullptr);
    if (!out)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "add audio stream"));
    if (const int r = avcodec_parameters_copy(out->codecpar, in->codecpar); r < 0)
        return fail(Ffmpeg::error(r, "copy audio parameters"));
    out->codecpar->codec_tag = 0; // the M4A muxer picks its own tag
    out->time_base = in->time_base;
    if (const int r = avio_open(&output->pb, output->url, AVIO_FLAG_WRITE); r < 0)
        return fail(Ffmpeg::error(r, "open audio file"));
    if (const int r = avformat_write_header(output, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "write audio header"));

    Ffmpeg::Packet packet(av_packet_alloc());
    for (;;) {
        if (token.isCancelled())
            return fail(cancelledError());
        const int read = av_read_frame(m_input.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0)
            return fail(Ffmpeg::error(read, "read audio"));
        if (packet->stream_index == m_stream) {
            av_packet_rescale_ts(packet.get(), in->time_base, out->time_base);
            packet->stream_index = 0;
            packet->pos = -1;
            if (const int r = av_interleaved_write_frame(output, packet.get()); r < 0)
                return fail(Ffmpeg::error(r, "write audio"));
        }
        av_packet_unref(packet.get());
    }
    if (const int r = av_write_trailer(output); r < 0)
        return fail(Ffmpeg::error(r, "finish audio file"));
    if (const int r = avio_closep(&output->pb); r < 0)
        return fail(Ffmpeg::error(r, "close audio file"));
    return {};
}

Result<void, Error> FfmpegAudioExportSession::reencode(AVFormatContext *output, const CancellationToken &token)
{
    AVStream *in = m_input->streams[m_stream];
    const AVCodec *decoderCodec = avcodec_find_decoder(in->codecpar->codec_id);
    const AVCodec *encoderCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    Ffmpeg::Codec decoder(avcodec_alloc_context3(decoderCodec));
    Ffmpeg::Codec encoder(avcodec_alloc_context3(encoderCodec));
    if (!decoder || !encoder)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "allocate audio codecs"));
    if (const int r = avcodec_parameters_to_context(decoder.get(), in->codecpar); r < 0)
        return fail(Ffmpeg::error(r, "set up audio decoder"));
    decoder->pkt_timebase = in->time_base;
    if (const int r = avcodec_open2(decoder.get(), decoderCodec, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "open audio decoder"));

    const int channels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
    encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder->sample_rate = supportedSampleRate(encoderCodec, decoder->sample_rate > 0 ? decoder->sample_rate : 48000);
    av_channel_layout_default(&encoder->ch_layout, channels);
    encoder->bit_rate = kAacBitRatePerChannel * channels;
    encoder->time_base = {1, encoder->sample_rate};
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int r = avcodec_open2(encoder.get(), encoderCodec, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "open AAC encoder"));

    AVStream *out = avformat_new_stream(output, nullptr);
    if (!out)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "add audio stream"));
    if (const int r = avcodec_parameters_from_context(out->codecpar, encoder.get()); r < 0)
        return fail(Ffmpeg::error(r, "set audio parameters"));
    out->time_base = encoder->time_base;
    if (const int r = avio_open(&output->pb, output->url, AVIO_FLAG_WRITE); r < 0)
        return fail(Ffmpeg::error(r, "open audio file"));
    if (const int r = avformat_write_header(output, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "write audio header"));

    SwrContext *rawSwr = nullptr;
    if (const int r = swr_alloc_set_opts2(&rawSwr, &encoder->ch_layout, encoder->sample_fmt, encoder->sample_rate,
                                          &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
        r < 0)
        return fail(Ffmpeg::error(r, "set up resampler"));
    std::unique_ptr<SwrContext, SwrDeleter> swr(rawSwr);
    if (const int r = swr_init(swr.get()); r < 0)
        return fail(Ffmpeg::error(r, "start resampler"));
    std::unique_ptr<AVAudioFifo, FifoDeleter> fifo(
        av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, 4096));
    Ffmpeg::Frame decoded(av_frame_alloc());
    Ffmpeg::Frame chunk(av_frame_alloc());
    Ffmpeg::Packet packet(av_packet_alloc());
    Ffmpeg::Packet encodedPacket(av_packet_alloc());
    if (!fifo || !decoded || !chunk || !packet || !encodedPacket)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "allocate audio buffers"));
    int64_t nextPts = 0;

    const auto encode = [&](AVFrame *frame) -> Result<void, Error> {
        if (const int r = avcodec_send_frame(encoder.get(), frame); r < 0)
            return fail(Ffmpeg::error(r, "encode audio"));
        for (;;) {
            const int r = avcodec_receive_packet(encoder.get(), encodedPacket.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return {};
            if (r < 0)
                return fail(Ffmpeg::error(r, "encode audio"));
            av_packet_rescale_ts(encodedPacket.get(), encoder->time_base, out->time_base);
            encodedPacket->stream_index = 0;
            if (const int w = av_interleaved_write_frame(output, encodedPacket.get()); w < 0)
                return fail(Ffmpeg::error(w, "write audio"));
        }
    };
    // Feeds the encoder whole frames of its own size from the FIFO; at the end also the rest.
    const auto pump = [&](bool last) -> Result<void, Error> {
        while (av_audio_fifo_size(fifo.get()) >= encoder->frame_size
               || (last && av_audio_fifo_size(fifo.get()) > 0)) {
            const int n = std::min(av_audio_fifo_size(fifo.get()), encoder->frame_size);
            av_frame_unref(chunk.get());
            chunk->format = encoder->sample_fmt;
            chunk->sample_rate = encoder->sample_rate;
            chunk->nb_samples = n;
            av_channel_layout_copy(&chunk->ch_layout, &encoder->ch_layout);
            if (const int r = av_frame_get_buffer(chunk.get(), 0); r < 0)
                return fail(Ffmpeg::error(r, "allocate audio frame"));
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void **>(chunk->data), n);
            chunk->pts = nextPts;
            nextPts += n;
            if (auto r = encode(chunk.get()); !r)
                return r;
        }
        return {};
    };
    // Converts one decoded frame (none: the resampler's remaining delay) into the FIFO.
    const auto convert = [&](const AVFrame *frame) -> Result<void, Error> {
        const int capacity = swr_get_out_samples(swr.get(), frame ? frame->nb_samples : 0);
        if (capacity <= 0)
            return {};
        uint8_t **planes = nullptr;
        if (const int r = av_samples_alloc_array_and_samples(&planes, nullptr, encoder->ch_layout.nb_channels,
                                                             capacity, encoder->sample_fmt, 0);
            r < 0)
            return fail(Ffmpeg::error(r, "allocate samples"));
        const int got = swr_convert(swr.get(), planes, capacity,
                                    frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                                    frame ? frame->nb_samples : 0);
        int written = got;
        if (got > 0)
            written = av_audio_fifo_write(fifo.get(), reinterpret_cast<void **>(planes), got);
        av_freep(&planes[0]);
        av_freep(&planes);
        if (got < 0)
            return fail(Ffmpeg::error(got, "convert audio"));
        if (written < 0)
            return fail(Ffmpeg::error(written, "buffer audio"));
        return {};
    };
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
            if (auto pumped = pump(false); !pumped)
                return pumped;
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
    avcodec_send_packet(decoder.get(), nullptr);
    if (auto r = drainDecoder(); !r)
        return r;
    if (auto r = convert(nullptr); !r)
        return r;
    if (auto r = pump(true); !r)
        return r;
    if (auto r = encode(nullptr); !r)
        return r;
    if (const int r = av_write_trailer(output); r < 0)
        return fail(Ffmpeg::error(r, "finish audio file"));
    if (const int r = avio_closep(&output->pb); r < 0)
        return fail(Ffmpeg::error(r, "close audio file"));
    return {};
}
