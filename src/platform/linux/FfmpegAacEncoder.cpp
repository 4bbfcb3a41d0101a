/*
 * Encodes planar float audio to AAC and writes the packets into one stream of an output the caller
 * has already allocated. open sets up the codec context and the stream; the constructor then
 * allocates a reusable frame, a packet and a FIFO. Callers push samples, which wait in the FIFO
 * until encodeBuffered takes them out in codec-sized frames, each stamped from m_nextPts, a
 * running count of samples. prependSilence slips silence in ahead of the waiting samples, and
 * finish encodes the short tail and drains the codec. Every packet encode receives is rescaled to
 * the stream's time base and written interleaved.
 */
#include "platform/linux/FfmpegAacEncoder.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <vector>

int FfmpegAacEncoder::supportedSampleRate(int wanted)
{
    // With no codec, or a codec that lists no rates (a null list), the wanted rate is returned
    // unchanged. The list ends at a zero entry; a wanted rate found in it is kept (44100 in the
    // list gives 44100), and any other rate gives 48000.
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec || !codec->supported_samplerates)
        return wanted;
    for (const int *rate = codec->supported_samplerates; *rate; ++rate) {
        if (*rate == wanted)
            return wanted;
    }
    return 48000;
}

Result<std::unique_ptr<FfmpegAacEncoder>, Error> FfmpegAacEncoder::open(AVFormatContext *output, int sampleRate,
                                                                         int channels, int64_t bitRate)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return fail(Ffmpeg::error(AVERROR_ENCODER_NOT_FOUND, "find AAC encoder"));
    // From here on the context is held in Ffmpeg::Codec, and it moves into the encoder object at
    // construction.
    Ffmpeg::Codec context(avcodec_alloc_context3(codec));
    if (!context)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "allocate AAC encoder"));
    // Planar float is the layout the FIFO and the reusable frame are also built for, so every
    // caller of push must hand over one float plane per channel.
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = sampleRate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->bit_rate = bitRate;
    // A time base of one sample makes a pts a plain sample count, which is what m_nextPts adds up
    // in encodeBuffered.
    context->time_base = AVRational{1, sampleRate};
    // Containers that want global headers need the flag set before avcodec_open2, so the codec
    // puts its setup data in extradata instead of inside the packets.
    if (output->oformat->flags & AVFMT_GLOBALHEADER)
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int r = avcodec_open2(context.get(), codec, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "open AAC encoder"));

    // The stream is added after the codec is open, so the parameters copied into it include the
    // extradata that opening produced.
    AVStream *stream = avformat_new_stream(output, nullptr);
    if (!stream)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "add audio stream"));
    if (const int r = avcodec_parameters_from_context(stream->codecpar, context.get()); r < 0)
        return fail(Ffmpeg::error(r, "set audio parameters"));
    // The muxer may change the stream's time base when the header is written; encode rescales
    // every packet from the codec's time base to whatever the stream's time base is at that point.
    stream->time_base = context->time_base;

    std::unique_ptr<FfmpegAacEncoder> encoder(new FfmpegAacEncoder(output, std::move(context), stream));
    // The constructor's allocations report failure as null pointers, not exceptions, so they are
    // checked here; on failure the unique_ptr deletes the half-built encoder, and the destructor
    // frees the FIFO only when one was allocated.
    if (!encoder->m_frame || !encoder->m_packet || !encoder->m_fifo)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "allocate audio buffers"));
    AVFrame *frame = encoder->m_frame.get();
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = sampleRate;
    // The frame's buffer holds exactly one codec frame. encodeBuffered lowers nb_samples for the
    // short tail but never asks for more than frame_size.
    frame->nb_samples = encoder->m_codec->frame_size;
    av_channel_layout_copy(&frame->ch_layout, &encoder->m_codec->ch_layout);
    if (const int r = av_frame_get_buffer(frame, 0); r < 0)
        return fail(Ffmpeg::error(r, "allocate audio frame"));
    return encoder;
}

FfmpegAacEncoder::FfmpegAacEncoder(AVFormatContext *output, Ffmpeg::Codec codec, AVStream *stream)
    : m_output(output)
    , m_codec(std::move(codec))
    , m_stream(stream)
    , m_frame(av_frame_alloc())
    , m_packet(av_packet_alloc())
    , m_fifo(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_codec->ch_layout.nb_channels, m_codec->frame_size * 8))
{
}

FfmpegAacEncoder::~FfmpegAacEncoder()
{
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
}

int FfmpegAacEncoder::sampleRate() const { return m_codec->sample_rate; }
int FfmpegAacEncoder::channels() const { return m_codec->ch_layout.nb_channels; }
int FfmpegAacEncoder::buffered() const { return av_audio_fifo_size(m_fifo); }

void FfmpegAacEncoder::discard(int count)
{
    // Clamped to what is waiting, so asking for too much simply empties the FIFO: discard(5000)
    // with 1024 samples waiting drains 1024.
    av_audio_fifo_drain(m_fifo, std::min(count, buffered()));
}

Result<void, Error> FfmpegAacEncoder::push(const float *const *planes, int count)
{
    // A zero or negative count does nothing. This also covers prependSilence pushing back an empty
    // set of kept samples.
    if (count <= 0)
        return {};
    // FFmpeg takes the planes as non-const but only reads them.
    auto **data = reinterpret_cast<void **>(const_cast<float **>(planes));
    // A short write means the FIFO could not grow, so it is reported as out of memory.
    if (av_audio_fifo_write(m_fifo, data, count) < count)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "buffer audio"));
    return {};
}

Result<void, Error> FfmpegAacEncoder::prependSilence(int64_t count)
{
    // The waiting samples step aside while the silence goes through, then follow it.
    const int channels = this->channels();
    // The waiting samples are copied out of the FIFO into per-channel vectors, one float plane
    // each, so that the silence can go in front of them.
    const int waiting = buffered();
    std::vector<std::vector<float>> kept(static_cast<size_t>(channels));
    std::vector<float *> keptPlanes;
    for (std::vector<float> &plane : kept) {
        plane.resize(static_cast<size_t>(waiting));
        keptPlanes.push_back(plane.data());
    }
    if (waiting > 0 && av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(keptPlanes.data()), waiting) < waiting)
        return fail(Ffmpeg::error(AVERROR(EINVAL), "set audio aside"));
    const int second = sampleRate();
    // A single zero buffer of at most one second serves as every channel's plane. A negative count
    // gives an empty buffer, and the loop below never runs. With 48000 Hz and count 100000, the
    // chunks are 48000, 48000 and 4000, and whole frames are encoded after each chunk. Any
    // unfinished frame of silence stays in the FIFO, so the kept samples follow it with no gap.
    const std::vector<float> silence(size_t(std::clamp<int64_t>(count, 0, second)), 0.0f);
    const std::vector<const float *> silentPlanes(size_t(channels), silence.data());
    while (count > 0) {
        const int chunk = int(std::min<int64_t>(count, second));
        if (auto pushed = push(silentPlanes.data(), chunk); !pushed)
            return pushed;
        if (auto encoded = encodeBuffered(false); !encoded)
            return encoded;
        count -= chunk;
    }
    return push(keptPlanes.data(), waiting);
}

Result<void, Error> FfmpegAacEncoder::encodeBuffered(bool includingPartial)
{
    const int frameSize = m_codec->frame_size;
    // Takes whole frames while frame_size samples are waiting, and with includingPartial also the
    // short rest. With frame_size 1024 and 2500 waiting, false encodes two frames and leaves 452;
    // true also encodes a third frame of 452.
    while (buffered() >= frameSize || (includingPartial && buffered() > 0)) {
        const int count = std::min(buffered(), frameSize);
        // The codec may still hold a reference to the frame's buffers after an earlier send, so
        // the buffers are made private before they are overwritten.
        if (const int r = av_frame_make_writable(m_frame.get()); r < 0)
            return fail(Ffmpeg::error(r, "prepare audio frame"));
        m_frame->nb_samples = count; // the encoder takes a short last frame
        av_audio_fifo_read(m_fifo, reinterpret_cast<void **>(m_frame->data), count);
        // Stamps come only from the sample count, so the track stays gapless whatever the input
        // timing; setNextPts lets a caller choose where the count starts.
        m_frame->pts = m_nextPts;
        m_nextPts += count;
        if (auto encoded = encode(m_frame.get()); !encoded)
            return encoded;
    }
    return {};
}

Result<void, Error> FfmpegAacEncoder::finish()
{
    if (auto rest = encodeBuffered(true); !rest)
        return rest;
    // A null frame puts the codec into draining mode. A second flush reports EOF, which encode
    // accepts as success.
    return encode(nullptr);
}

Result<void, Error> FfmpegAacEncoder::encode(AVFrame *frame)
{
    // AVERROR_EOF from sending is not an error here: it means the codec is already draining.
    if (const int r = avcodec_send_frame(m_codec.get(), frame); r < 0 && r != AVERROR_EOF)
        return fail(Ffmpeg::error(r, "encode audio"));
    // Packets are collected until the codec wants more input (EAGAIN) or has fully drained after a
    // flush (EOF). av_interleaved_write_frame takes over each packet's data, which leaves m_packet
    // blank for the next receive.
    for (;;) {
        const int r = avcodec_receive_packet(m_codec.get(), m_packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0)
            return fail(Ffmpeg::error(r, "encode audio"));
        av_packet_rescale_ts(m_packet.get(), m_codec->time_base, m_stream->time_base);
        m_packet->stream_index = m_stream->index;
        if (const int w = av_interleaved_write_frame(m_output, m_packet.get()); w < 0)
            return fail(Ffmpeg::error(w, "write audio"));
    }
}
