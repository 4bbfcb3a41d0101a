#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "platform/AudioExportSession.h"
#include "platform/FrameGenerator.h"
#include "platform/MediaTime.h"
#include "platform/MovieImage.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Reading and converting movie files. Every call opens the movie itself and keeps no shared
// state, so calls may run on worker threads, several at once. Errors of the media libraries
// arrive as Error values: ErrorDomain::posix with the errno for system errors (ENOSPC, ENOENT ...),
// ErrorDomain::ffmpeg otherwise.
class MovieMedia
{
public:
    virtual ~MovieMedia() = default;

    virtual Result<MediaTime, Error> loadDuration(const QString &moviePath) = 0;
    virtual Result<bool, Error> loadHasVideoTrack(const QString &moviePath) = 0;

    // None when the movie's sound cannot be exported at all (no audio track, no usable codec).
    virtual std::unique_ptr<AudioExportSession> makeAudioExportSession(const QString &moviePath) = 0;

    // Answers each requested time (ascending) with a picture of the video within the tolerance
    // either side: a nearby keyframe where there is one, else the frame nearest the time.
    // decoderThreads above 1 decodes runs of frames faster, at the memory of a picture per thread;
    // the pictures are the same.
    virtual std::unique_ptr<FrameGenerator> makeFrameGenerator(const QString &moviePath,
                                                               std::vector<MediaTime> times, MediaTime tolerance,
                                                               int decoderThreads = 1) = 0;

    // The image itself when its longer side is within the limit, else a copy scaled to
    // fittedSize with a high-quality filter; none when scaling fails.
    virtual MovieImagePtr downsample(const MovieImagePtr &image, int limit) = 0;

    // The image as JPEG file bytes; quality from 0 to 1.
    virtual Result<QByteArray, Error> encodeJpeg(const MovieImage &image, double quality) = 0;

    // The size an image of width x height takes when its longer side is brought down to limit:
    // each side scaled, rounded half away from zero, at least 1. Unchanged when it already fits.
    static QSize fittedSize(int width, int height, int limit);
};
