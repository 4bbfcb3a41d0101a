/*
 * Supplies small FFmpeg helpers: freeing a muxer context together with its open output, turning
 * FFmpeg return codes into Error values, opening a local QuickTime/MP4 movie limited to the file
 * protocol and the mov reader, finding a movie's video stream, and sending FFmpeg's own warnings
 * and errors to the application log.
 */
#include "platform/linux/FfmpegSupport.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include "common/Log.h"

#include <QFile>

#include <cerrno>
#include <cstdarg>
#include <string>
#include <mutex>

void Ffmpeg::OutputDeleter::operator()(AVFormatContext *c) const
{
    // Formats flagged AVFMT_NOFILE own no I/O context, so pb is closed only for the others, and
    // before avformat_free_context, which leaves pb open.
    if (c->pb && !(c->oformat->flags & AVFMT_NOFILE))
        avio_closep(&c->pb);
    avformat_free_context(c);
}

Error Ffmpeg::error(int code, const char *context)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    const QString detail = QString::fromUtf8(context) + QStringLiteral(": ") + QString::fromUtf8(text);
    // AVERROR(e) is -e; FFmpeg's own codes are four-character tags far outside errno's range.
    if (code < 0 && -code < 4096)
        return Error::posix(-code, detail);
    return Error(ErrorDomain::ffmpeg, code, detail);
}

Error Ffmpeg::error(const char *context) { return Error(ErrorDomain::ffmpeg, AVERROR_UNKNOWN, QString::fromUtf8(context)); }

namespace {
// The QuickTime reader answers ENOMEM for a sample table that claims more entries than any real
// movie has: that is a damaged movie, not a machine out of memory.
Error movieError(int code, const char *context)
{
    if (code == AVERROR(ENOMEM))
        return Ffmpeg::error(AVERROR_INVALIDDATA, (std::string(context) + " (damaged: a table too large to be real)").c_str());
    return Ffmpeg::error(code, context);
}
} // namespace

Result<Ffmpeg::Input, Error> Ffmpeg::openInput(const QString &path, Probe probe)
{
    // The "file:" prefix keeps a path such as "a:b.mov" from being read as protocol "a".
    const QByteArray url = "file:" + QFile::encodeName(path);
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // Only the QuickTime/MP4 reader: formats such as playlists could make FFmpeg open other files.
    const AVInputFormat *quickTime = av_find_input_format("mov");
    AVFormatContext *raw = nullptr;
    const int opened = avformat_open_input(&raw, url.constData(), quickTime, &options);
    // Freed on both outcomes: avformat_open_input leaves any option it did not consume in the
    // dictionary.
    av_dict_free(&options);
    // On failure avformat_open_input has already freed the context and set raw to null, so there
    // is nothing to own.
    if (opened < 0)
        return fail(movieError(opened, "open movie"));
    // From here the Input owns the context, so each early return below closes the file.
    Input input(raw);
    if (probe == Probe::headerOnly)
        return input;
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0)
        return fail(movieError(found, "read stream information"));
    return input;
}

int Ffmpeg::videoStream(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        // For example, with cover art as stream 0 and the video as stream 1, this returns 1.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return int(i);
    }
    return -1;
}

void Ffmpeg::routeLogging()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_callback([](void *context, int level, const char *format, va_list arguments) {
            // Lower levels are more severe: info, verbose and debug messages are dropped.
            if (level > AV_LOG_WARNING)
                return;
            char line[1024];
            int prefix = 1;
            va_list copy;
            va_copy(copy, arguments);
            av_log_format_line2(context, level, format, copy, line, sizeof line, &prefix);
            va_end(copy);
            // Trimming removes the newline FFmpeg ends lines with, and lines with only whitespace
            // are not logged.
            const QString text = QString::fromUtf8(line).trimmed();
            if (!text.isEmpty())
                Log::processing().debug("ffmpeg: %1", Log::priv(text));
        });
    });
}
