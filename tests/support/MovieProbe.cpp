/*
 * Opens a movie with FFmpeg through small owning wrappers for the format and codec contexts. It
 * reads stream metadata, and shares one decode loop that turns audio into mono floats and video
 * into RGB24 pictures. Frame means, pictures, flashes, sound onsets and RMS are all derived from
 * those decoded frames and samples, in decoding order. A failed open gives a default Info or empty
 * vectors rather than an error.
 */
#include "support/MovieProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>

namespace MovieProbe {
namespace {
struct Input
{
    AVFormatContext *format = nullptr;
    // avformat_close_input accepts a null context, so the destructor also covers an input that
    // never opened.
    ~Input() { avformat_close_input(&format); }
    bool open(const QString &path, bool ignoreEditList = false)
    {
        AVDictionary *options = nullptr;
        if (ignoreEditList)
            av_dict_set(&options, "ignore_editlist", "1", 0);
        const int opened = avformat_open_input(&format, path.toUtf8().constData(), nullptr, &options);
        av_dict_free(&options);
        if (opened < 0)
            return false;
        // Reading stream info fills in the codec parameters, durations and frame counts that
        // info() reports.
        return avformat_find_stream_info(format, nullptr) >= 0;
    }
};

struct Decoder
{
    AVCodecContext *context = nullptr;
    ~Decoder() { avcodec_free_context(&context); }
    bool open(const AVStream *stream)
    {
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(context, stream->codecpar);
        context->thread_count = 2;
        return avcodec_open2(context, codec, nullptr) >= 0;
    }
};

// A missing time stamp reads as 0 seconds. Example: 90000 in base 1/90000 gives 1.0.
double seconds(int64_t value, AVRational base) { return value == AV_NOPTS_VALUE ? 0 : double(value) * av_q2d(base); }

// Decodes every frame of the stream and hands it to onFrame.
template <typename F> bool decodeAll(Input &input, int streamIndex, F onFrame)
{
    Decoder decoder;
    if (!decoder.open(input.format->streams[streamIndex]))
        return false;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    auto drain = [&] {
        // Takes every frame the decoder has ready after each packet; onFrame may use the frame
        // only until av_frame_unref.
        while (avcodec_receive_frame(decoder.context, frame) >= 0) {
            onFrame(frame, input.format->streams[streamIndex]->time_base);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(input.format, packet) >= 0) {
        if (packet->stream_index == streamIndex && avcodec_send_packet(decoder.context, packet) >= 0)
            drain();
        av_packet_unref(packet);
    }
    // A null packet flushes the decoder, so frames it still holds are delivered too.
    avcodec_send_packet(decoder.context, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    return true;
}
} // namespace

Info info(const QString &path)
{
    Info result;
    Input input;
    if (!input.open(path))
        return result;
    result.opened = true;
    // With several streams of one kind, the counts add up but the fields keep the last such
    // stream's values.
    for (unsigned i = 0; i < input.format->nb_streams; ++i) {
        const AVStream *stream = input.format->streams[i];
        const AVCodecParameters *p = stream->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++result.videoStreams;
            result.videoCodec = QString::fromUtf8(avcodec_get_name(p->codec_id));
            result.pixelFormat = QString::fromUtf8(av_get_pix_fmt_name(AVPixelFormat(p->format)));
            result.width = p->width;
            result.height = p->height;
            result.videoStart = seconds(stream->start_time, stream->time_base);
            result.videoDuration = seconds(stream->duration, stream->time_base);
            // nb_frames stays 0 when the container does not record a frame count.
            result.videoFrames = stream->nb_frames;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++result.audioStreams;
            result.audioCodec = QString::fromUtf8(avcodec_get_name(p->codec_id));
            result.sampleRate = p->sample_rate;
            result.channels = p->ch_layout.nb_channels;
            result.audioBitRate = p->bit_rate;
            result.audioStart = seconds(stream->start_time, stream->time_base);
            result.audioDuration = seconds(stream->duration, stream->time_base);
        }
    }
    return result;
}

std::vector<float> audioSamples(const QString &path, int *sampleRate, double *startTime, EditList editList)
{
    std::vector<float> samples;
    Input input;
    // In the ignored mode the demuxer reads every stored sample, including those an edit list
    // would skip.
    if (!input.open(path, editList == EditList::ignored))
        return samples;
    // With no audio stream this returns an empty vector and leaves sampleRate and startTime
    // untouched.
    const int index = av_find_best_stream(input.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return samples;
    bool first = true;
    decodeAll(input, index, [&](AVFrame *frame, AVRational base) {
        // The start time and the sample rate come from the first decoded frame only.
        if (first) {
            if (startTime)
                *startTime = seconds(frame->pts, base);
            if (sampleRate)
                *sampleRate = frame->sample_rate;
            first = false;
        }
        const int channels = frame->ch_layout.nb_channels;
        for (int i = 0; i < frame->nb_samples; ++i) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) {
                // Planar float reads channel c from its own plane, while packed float interleaves
                // the channels in plane 0; any other format adds nothing to the sum.
                if (frame->format == AV_SAMPLE_FMT_FLTP)
                    sum += reinterpret_cast<const float *>(frame->data[c])[i];
                else if (frame->format == AV_SAMPLE_FMT_FLT)
                    sum += reinterpret_cast<const float *>(frame->data[0])[i * channels + c];
            }
            // Averages the channels: a stereo pair of 0.4 and 0.2 gives 0.3.
            samples.push_back(sum / float(channels));
        }
    });
    return samples;
}

namespace {
// Decodes every video frame to RGB24 and hands it to onPicture(rgb, stride, frame, time base).
template <typename F> void decodeRgb(const QString &path, F onPicture)
{
    Input input;
    if (!input.open(path))
        return;
    const int index = av_find_best_stream(input.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0)
        return;
    SwsContext *scaler = nullptr;
    std::vector<uint8_t> rgb;
    decodeAll(input, index, [&](AVFrame *frame, AVRational base) {
        // Reuses the scaler while the size and format stay the same. Source and target sizes
        // match, so only the pixel format changes.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                      frame->height, AV_PIX_FMT_RGB24, SWS_POINT, nullptr, nullptr, nullptr);
        // swscale may write past the end of a row: aligned rows and a spare one.
        const int stride = (frame->width * 3 + 63) & ~63;
        // Example: width 100 gives 300 bytes per row, rounded up to 320, and height 50 reserves 51
        // rows.
        rgb.resize(size_t(stride) * (frame->height + 1));
        uint8_t *planes[1] = {rgb.data()};
        const int strides[1] = {stride};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        // rgb is reused for the next frame, so onPicture must copy whatever it keeps.
        onPicture(rgb.data(), stride, frame, base);
    });
    sws_freeContext(scaler);
}
} // namespace

std::vector<FrameSample> frameMeans(const QString &path, const QRect &area)
{
    std::vector<FrameSample> result;
    decodeRgb(path, [&](const uint8_t *rgb, int stride, AVFrame *frame, AVRational base) {
        // Clipping keeps reads inside the frame; an area wholly outside it gives no pixels at all.
        const QRect clipped = area.intersected(QRect(0, 0, frame->width, frame->height));
        double sums[3] = {0, 0, 0};
        for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
            for (int x = clipped.left(); x <= clipped.right(); ++x) {
                const uint8_t *p = rgb + size_t(y) * stride + size_t(x) * 3;
                for (int k = 0; k < 3; ++k)
                    sums[k] += p[k];
            }
        }
        // The max keeps the division defined for an empty area, whose mean is then black.
        const double n = std::max(1, clipped.width() * clipped.height());
        FrameSample sample;
        // Uses FFmpeg's best-effort presentation time for the frame, in the stream's time base.
        sample.time = seconds(frame->best_effort_timestamp, base);
        sample.mean = QColor(int(sums[0] / n), int(sums[1] / n), int(sums[2] / n));
        sample.keyframe = frame->key_frame != 0;
        result.push_back(sample);
    });
    return result;
}

std::vector<QImage> pictures(const QString &path)
{
    std::vector<QImage> result;
    decodeRgb(path, [&](const uint8_t *rgb, int stride, AVFrame *frame, AVRational) {
        // copy() detaches the image from the rgb buffer, which the next frame overwrites.
        result.push_back(QImage(rgb, frame->width, frame->height, stride, QImage::Format_RGB888).copy());
    });
    return result;
}

std::vector<double> flashes(const std::vector<FrameSample> &frames)
{
    std::vector<double> times;
    for (size_t i = 1; i < frames.size(); ++i) {
        // Lightness runs from 0 to 255, so 128 is about half. Only a dark-to-light step counts, so
        // a long light stretch gives one flash.
        if (frames[i].mean.lightness() > 128 && frames[i - 1].mean.lightness() <= 128)
            times.push_back(frames[i].time);
    }
    return times;
}

std::vector<double> soundOnsets(const std::vector<float> &samples, int sampleRate, float threshold, double quietSeconds)
{
    std::vector<double> onsets;
    // The signal is checked one millisecond window at a time: 48 samples at 48000 Hz. Trailing
    // samples that do not fill a window are skipped.
    const int window = std::max(1, sampleRate / 1000); // 1 ms
    double lastLoud = -1e9;
    for (size_t i = 0; i + size_t(window) <= samples.size(); i += size_t(window)) {
        float peak = 0;
        for (int k = 0; k < window; ++k)
            peak = std::max(peak, std::fabs(samples[i + size_t(k)]));
        const double t = double(i) / sampleRate;
        if (peak > threshold) {
            // A loud window is an onset only when the previous loud window lies more than
            // quietSeconds back; lastLoud starts far in the past, so the first one always counts.
            // Example: with quietSeconds 0.1, loud windows at 0.000 and 0.050 give one onset, and
            // one at 0.200 gives another.
            if (t - lastLoud > quietSeconds)
                onsets.push_back(t);
            lastLoud = t;
        }
    }
    return onsets;
}

double rms(const std::vector<float> &samples, size_t from, size_t to)
{
    // Clamps to the sample count, so the default covers the whole vector; an empty range gives 0.
    to = std::min(to, samples.size());
    if (from >= to)
        return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

} // namespace MovieProbe
