#pragma once

#include "common/CancellationToken.h"
#include "common/Result.h"
#include "pipeline/ProcessedRecording.h"
#include "pipeline/RunError.h"
#include "platform/MediaTime.h"
#include "platform/MovieMedia.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Turns a finished recording movie into the material of the later stages, in a working
// directory of its own: the narration as "audio.m4a", a JPEG frame every two seconds
// ("frame-000.jpg" ...) and "manifest.json". The movie itself is never touched.
class RecordingProcessor
{
public:
    // Receives the stage labels the status pill shows. Called on the main thread; the caller
    // captures its owner weakly and does nothing once the owner is gone.
    using StageLabelSink = std::function<void(const QString &)>;

    // frameLanes: how many frames are decoded, scaled and encoded at once (each lane holds one
    // decoder and one picture at a time); the output is the same for any number.
    explicit RecordingProcessor(std::shared_ptr<MovieMedia> media,
                                int frameLanes = defaultFrameLanes());
    // One lane per core the process may use, at most maxDefaultFrameLanes.
    static int defaultFrameLanes();
    static constexpr int maxDefaultFrameLanes = 4;
    // The last picture usually needs a run of frames decoded (a recording rarely ends on a
    // keyframe): its decoder takes this many threads, beside the lanes.
    static constexpr int lastTimeDecoderThreads = 2;

    // A main-thread coroutine; the heavy work runs on worker threads. On failure the working
    // directory has been removed before the error is returned. The errors: ProcessingError,
    // the media layer's Error unchanged when the duration or the video track cannot be read,
    // and an ErrorDomain::cancelled Error once the token is cancelled (after the work under way
    // has stopped).
    QCoro::Task<Result<ProcessedRecording, RunError>> process(QString moviePath, StageLabelSink stageLabel,
                                                              CancellationToken token);

    static constexpr int frameSizeLimit = 1024;
    static constexpr double jpegQuality = 0.6;
    static constexpr double sampleInterval = 2.0;
    static constexpr qint32 preferredTimescale = 600;
    static MediaTime frameTolerance() { return MediaTime{300, preferredTimescale}; }
    // At most this many samples (two hours): a damaged movie claiming an absurd duration must
    // not make the processor list, decode or hold an unbounded number of frames.
    static constexpr int maxSampleCount = 3600;

    // start, start + step, start + 2 step ... up to end inclusive, each computed from its
    // ordinal (never by repeated addition), as times at the preferred timescale.
    static std::vector<MediaTime> sampleTimes(double start, double end, double step);

    // The steps, each blocking; process() runs them on worker threads.
    static Result<QString, RunError> exportAudio(MovieMedia &media, const QString &moviePath,
                                                 const QString &workingDirectory, const CancellationToken &token);
    static Result<QList<ExtractedFrame>, RunError> extractFrames(MovieMedia &media, const QString &moviePath,
                                                                 const QString &workingDirectory,
                                                                 const CancellationToken &token,
                                                                 int frameLanes = defaultFrameLanes());
    static Result<void, ProcessingError> writeManifest(const QString &audioPath, const QList<ExtractedFrame> &frames,
                                                       MediaTime duration, const QString &workingDirectory);

private:
    std::shared_ptr<MovieMedia> m_media;
    int m_frameLanes;
};
