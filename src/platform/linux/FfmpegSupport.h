#pragma once

#include "common/Error.h"
#include "common/Result.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <QString>

#include <memory>

// Small owners and helpers shared by the FFmpeg-based media classes.
namespace Ffmpeg {

struct InputDeleter
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct OutputDeleter
{
    void operator()(AVFormatContext *c) const;
};
struct CodecDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct PacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct FrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};

using Input = std::unique_ptr<AVFormatContext, InputDeleter>;
using Output = std::unique_ptr<AVFormatContext, OutputDeleter>;
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;

// An FFmpeg return code as an Error: AVERROR(errno) codes become posix errors (so that a full
// disk is recognised as one), the rest ffmpeg errors. context names the failed step.
Error error(int code, const char *context);
// A failure that FFmpeg reports without a code.
Error error(const char *context);

// What opening a movie reads: its header and sample tables only (enough to find and decode
// pictures), or also the first packets of each stream, decoded, to learn what the header leaves
// out (needed when the streams are copied).
enum class Probe { headerOnly, streams };

// Opens a local QuickTime/MP4 movie file for reading. Only the file protocol and that format are
// allowed and the path is never read as a URL, so neither a file name nor a file's contents can
// make FFmpeg reach other files or hosts. A movie whose tables are too large to be real fails as
// invalid data (the reader itself says "out of memory").
Result<Input, Error> openInput(const QString &path, Probe probe = Probe::streams);

// Sends FFmpeg's own messages (warnings and errors) to the "processing" log at debug level with
// their text private (they may name files), instead of FFmpeg's default output to stderr.
void routeLogging();

// The stream of the movie's video track, or -1. Cover art is not a video track.
int videoStream(const AVFormatContext *input);

} // namespace Ffmpeg
