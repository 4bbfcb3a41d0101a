#include "platform/linux/FfmpegMovieMedia.h"

#include "platform/linux/FfmpegAudioExportSession.h"
#include "platform/linux/FfmpegFrameGenerator.h"
#include "platform/linux/FfmpegImage.h"

#include "common/Log.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <turbojpeg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {
const QString kJpegDomain = QStringLiteral("turbojpeg");

struct SwsDeleter
{
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};

// The decoders' deprecated full-range formats, as their plain format and a range flag.
AVPixelFormat plainFormat(AVPixelFormat format, bool &fullRange)
{
    switch (format) {
    case AV_PIX_FMT_YUVJ420P: fullRange = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: fullRange = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: fullRange = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: fullRange = true; return AV_PIX_FMT_YUV440P;
    default: return format;
    }
}

int swsColorspace(AVColorSpace space)
{
    switch (space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    default: return SWS_CS_ITU601; // also the unmarked case: what screen recorders write
    }
}

// The source through the scaler into a new picture of this format and size.
Ffmpeg::Frame scaleInto(SwsContext *sws, const AVFrame *source, AVPixelFormat format, int width, int height)
{
    Ffmpeg::Frame target(av_frame_alloc());
    if (!target)
        return nullptr;
    target->format = format;
    target->width = width;
    target->height = height;
    if (av_frame_get_buffer(target.get(), 0) < 0)
        return nullptr;
    if (sws_scale(sws, source->data, source->linesize, 0, source->height, target->data, target->linesize) != height)
        return nullptr;
    return target;
}

// The frame as 8-bit RGB at width x height: Lanczos when the size changes, the source's colour
// matrix and range honoured (JPEG's YCbCr is then made from RGB by libjpeg-turbo).
Ffmpeg::Frame toRgb(const AVFrame *source, int width, int height)
{
    bool fullRange = source->color_range == AVCOL_RANGE_JPEG;
    const AVPixelFormat format = plainFormat(AVPixelFormat(source->format), fullRange);
    std::unique_ptr<SwsContext, SwsDeleter> sws(
        sws_getContext(source->width, source->height, format, width, height, AV_PIX_FMT_RGB24,
                       SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!sws)
        return nullptr;
    // Fails harmlessly for sources that are RGB already.
    sws_setColorspaceDetails(sws.get(), sws_getCoefficients(swsColorspace(source->colorspace)), fullRange,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    return scaleInto(sws.get(), source, AV_PIX_FMT_RGB24, width, height);
}

// Whether the frame's YCbCr is what JPEG holds once its range is made full: 8-bit 4:2:0 with
// BT.601 coefficients (also the unmarked case). Such frames are scaled and encoded as YCbCr,
// without the round trip through RGB, which costs most of the time otherwise.
bool isJpegMatrix420(const AVFrame *frame)
{
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    return plainFormat(AVPixelFormat(frame->format), fullRange) == AV_PIX_FMT_YUV420P
           && swsColorspace(frame->colorspace) == SWS_CS_ITU601;
}

bool isFullRange420(const AVFrame *frame)
{
    return frame->format == AV_PIX_FMT_YUVJ420P
           || (frame->format == AV_PIX_FMT_YUV420P && frame->color_range == AVCOL_RANGE_JPEG);
}

// A scaler from BT.601 4:2:0 of one size and range to full-range 4:2:0 of another. One per thread,
// kept while the sizes stay: its Lanczos tables take as long to make as a picture takes to scale.
// The ranges are set before it is made, or a conversion between equal sizes is a plain copy.
SwsContext *jpegYuvScaler(int sourceWidth, int sourceHeight, bool sourceFullRange, int width, int height)
{
    struct Scaler
    {
        std::unique_ptr<SwsContext, SwsDeleter> context;
        std::array<int, 5> key{};
    };
    thread_local Scaler scaler;
    const std::array<int, 5> key{sourceWidth, sourceHeight, int(sourceFullRange), width, height};
    if (scaler.context && scaler.key == key)
        return scaler.context.get();
    scaler.context.reset(sws_alloc_context());
    SwsContext *sws = scaler.context.get();
    if (!sws)
        return nullptr;
    av_opt_set_int(sws, "srcw", sourceWidth, 0);
    av_opt_set_int(sws, "srch", sourceHeight, 0);
    av_opt_set_int(sws, "src_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(sws, "src_range", sourceFullRange ? 1 : 0, 0);
    av_opt_set_int(sws, "dstw", width, 0);
    av_opt_set_int(sws, "dsth", height, 0);
    av_opt_set_int(sws, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(sws, "dst_range", 1, 0);
    av_opt_set_int(sws, "sws_flags", SWS_LANCZOS, 0);
    if (sws_init_context(sws, nullptr, nullptr) < 0) {
        scaler.context.reset();
        return nullptr;
    }
    scaler.key = key;
    return sws;
}

// A BT.601 4:2:0 frame as full-range 4:2:0 at width x height (Lanczos when the size changes).
Ffmpeg::Frame toJpegYuv(const AVFrame *source, int width, int height)
{
    bool fullRange = source->color_range == AVCOL_RANGE_JPEG;
    plainFormat(AVPixelFormat(source->format), fullRange); // the deprecated full-range formats say so
    SwsContext *sws = jpegYuvScaler(source->width, source->height, fullRange, width, height);
    if (!sws)
        return nullptr;
    Ffmpeg::Frame target = scaleInto(sws, source, AV_PIX_FMT_YUV420P, width, height);
    if (target) {
        target->color_range = AVCOL_RANGE_JPEG;
        target->colorspace = AVCOL_SPC_SMPTE170M;
    }
    return target;
}

// How far the header's duration may stray from the streams' extent before the extent wins.
constexpr double kDurationTolerance = 1.0;

// The time the audio and video streams really cover, from their sample tables: the end of the
// last sample whose bytes lie within the file (a file cut short holds fewer than its table
// lists). None when no stream has a table.
std::optional<double> streamsExtent(AVFormatContext *c)
{
    const int64_t fileSize = c->pb ? avio_size(c->pb) : -1;
    std::optional<double> extent;
    for (unsigned i = 0; i < c->nb_streams; ++i) {
        AVStream *stream = c->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if ((type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const int count = avformat_index_get_entries_count(stream);
        int last = count - 1;
        while (last >= 0 && fileSize > 0) {
            const AVIndexEntry *entry = avformat_index_get_entry(stream, last);
            if (entry && entry->pos + entry->size <= fileSize)
                break;
            --last;
        }
        if (last < 0)
            continue;
        const AVIndexEntry *first = avformat_index_get_entry(stream, 0);
        const AVIndexEntry *end = avformat_index_get_entry(stream, last);
        // The last sample lasts as long as the samples before it did on average.
        const int64_t step = last > 0 ? (end->timestamp - first->timestamp) / last : 0;
        const int64_t origin = std::min<int64_t>(first->timestamp, 0);
        const double seconds = double(end->timestamp + step - origin) * av_q2d(stream->time_base);
        if (std::isfinite(seconds) && seconds > 0)
            extent = std::max(extent.value_or(0.0), seconds);
    }
    return extent;
}
} // namespace

FfmpegMovieMedia::FfmpegMovieMedia()
{
    Ffmpeg::routeLogging();
}

Result<MediaTime, Error> FfmpegMovieMedia::loadDuration(const QString &moviePath)
{
    auto input = Ffmpeg::openInput(moviePath, Ffmpeg::Probe::headerOnly);
    if (!input)
        return fail(input.error());
    const int64_t duration = input.value()->duration;
    const std::optional<double> extent = streamsExtent(input->get());
    const double header = duration == AV_NOPTS_VALUE ? std::nan("") : double(duration) / AV_TIME_BASE;
    // A damaged header (0 s for ten seconds of pictures, 49 days for a short recording) would
    // refuse a good movie or ask for thousands of pictures that are not there: what the streams
    // really hold wins when the two disagree.
    if (extent && !(std::fabs(header - *extent) <= kDurationTolerance)) {
        Log::processing().notice("movie header says %1 s, its streams hold %2 s",
                                 Log::pub(QString::number(header, 'f', 2)), Log::pub(QString::number(*extent, 'f', 2)));
        return MediaTime::fromSeconds(*extent, AV_TIME_BASE);
    }
    if (duration == AV_NOPTS_VALUE)
        return MediaTime{0, 0}; // indefinite
    return MediaTime{duration, AV_TIME_BASE};
}

Result<bool, Error> FfmpegMovieMedia::loadHasVideoTrack(const QString &moviePath)
{
    auto input = Ffmpeg::openInput(moviePath, Ffmpeg::Probe::headerOnly);
    if (!input)
        return fail(input.error());
    return Ffmpeg::videoStream(input->get()) >= 0;
}

std::unique_ptr<AudioExportSession> FfmpegMovieMedia::makeAudioExportSession(const QString &moviePath)
{
    return FfmpegAudioExportSession::create(moviePath);
}

std::unique_ptr<FrameGenerator> FfmpegMovieMedia::makeFrameGenerator(const QString &moviePath,
                                                                     std::vector<MediaTime> times, MediaTime tolerance,
                                                                     int decoderThreads)
{
    return std::make_unique<FfmpegFrameGenerator>(moviePath, std::move(times), tolerance, decoderThreads);
}

MovieImagePtr FfmpegMovieMedia::downsample(const MovieImagePtr &image, int limit)
{
    const auto *decoded = dynamic_cast<const FfmpegImage *>(image.get());
    if (!decoded)
        return nullptr;
    const QSize size = fittedSize(image->width(), image->height(), limit);
    if (size == QSize(image->width(), image->height()))
        return image;
    const AVFrame *source = decoded->frame();
    Ffmpeg::Frame scaled = isJpegMatrix420(source) ? toJpegYuv(source, size.width(), size.height())
                                                   : toRgb(source, size.width(), size.height());
    if (!scaled)
        return nullptr;
    return std::make_shared<FfmpegImage>(std::move(scaled));
}

Result<QByteArray, Error> FfmpegMovieMedia::encodeJpeg(const MovieImage &image, double quality)
{
    const auto *decoded = dynamic_cast<const FfmpegImage *>(&image);
    if (!decoded)
        return fail(Error(kJpegDomain, -1, QStringLiteral("not a decoded picture")));
    const AVFrame *frame = decoded->frame();
    Ffmpeg::Frame converted;
    if (isJpegMatrix420(frame) && !isFullRange420(frame)) {
        converted = toJpegYuv(frame, frame->width, frame->height);
        if (!converted)
            return fail(Error(kJpegDomain, -1, QStringLiteral("colour conversion failed")));
        frame = converted.get();
    } else if (!isJpegMatrix420(frame) && frame->format != AV_PIX_FMT_RGB24) {
        converted = toRgb(frame, frame->width, frame->height);
        if (!converted)
            return fail(Error(kJpegDomain, -1, QStringLiteral("colour conversion failed")));
        frame = converted.get();
    }

    tjhandle compressor = tjInitCompress();
    if (!compressor)
        return fail(Error(kJpegDomain, -1, QString::fromUtf8(tjGetErrorStr2(nullptr))));
    unsigned char *bytes = nullptr;
    unsigned long size = 0;
    const int jpegQuality = std::clamp(int(std::lround(quality * 100.0)), 1, 100);
    int r = 0;
    if (frame->format == AV_PIX_FMT_RGB24) {
        r = tjCompress2(compressor, frame->data[0], frame->width, frame->linesize[0], frame->height, TJPF_RGB, &bytes,
                        &size, TJSAMP_420, jpegQuality, 0);
    } else {
        const unsigned char *planes[3] = {frame->data[0], frame->data[1], frame->data[2]};
        const int strides[3] = {frame->linesize[0], frame->linesize[1], frame->linesize[2]};
        r = tjCompressFromYUVPlanes(compressor, planes, frame->width, strides, frame->height, TJSAMP_420, &bytes,
                                    &size, jpegQuality, 0);
    }
    Result<QByteArray, Error> result = QByteArray();
    if (r != 0)
        result = fail(Error(kJpegDomain, tjGetErrorCode(compressor), QString::fromUtf8(tjGetErrorStr2(compressor))));
    else
        result = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size));
    tjFree(bytes);
    tjDestroy(compressor);
    return result;
}
