#include "pipeline/RecordingProcessor.h"

#include "common/Async.h"
#include "common/Log.h"
#include "pipeline/InOrderHandOff.h"
#include "pipeline/PrivateFile.h"
#include "pipeline/RecordingManifest.h"
#include "pipeline/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <functional>
#include <cmath>
#include <future>
#include <system_error>
#include <thread>

namespace {
const QString kAudioFileName = QStringLiteral("audio.m4a");
const QString kManifestFileName = QStringLiteral("manifest.json");

Error cancelledError() { return Error(ErrorDomain::cancelled, 0, QStringLiteral("processing cancelled")); }

ProcessingError processingError(ProcessingError::Kind kind) { return ProcessingError{kind, std::nullopt, 0}; }

bool isUsableDuration(MediaTime duration)
{
    const double seconds = duration.seconds();
    return std::isfinite(seconds) && seconds > 0;
}

QString frameFileName(int index) { return QString::asprintf("frame-%03d.jpg", index); }

// One requested time after decoding, scaling and encoding, before it is written.
struct SampledFrame
{
    enum class Outcome { generationFailed, downsampleFailed, encodeFailed, encoded };
    Outcome outcome = Outcome::generationFailed;
    MediaTime requestedTime;
    MediaTime actualTime;
    Error error;
    QByteArray jpeg;
};

// Decodes, scales and encodes one generator answer.
SampledFrame sample(MovieMedia &media, GeneratedFrame generated)
{
    SampledFrame sampled;
    sampled.requestedTime = generated.requestedTime;
    if (!generated.picture) {
        sampled.outcome = SampledFrame::Outcome::generationFailed;
        sampled.error = generated.picture.error();
        return sampled;
    }
    sampled.actualTime = generated.picture->actualTime;
    const MovieImagePtr small = media.downsample(std::move(generated.picture->image), RecordingProcessor::frameSizeLimit);
    if (!small) {
        sampled.outcome = SampledFrame::Outcome::downsampleFailed;
        return sampled;
    }
    auto jpeg = media.encodeJpeg(*small, RecordingProcessor::jpegQuality);
    if (!jpeg) {
        sampled.outcome = SampledFrame::Outcome::encodeFailed;
        sampled.error = jpeg.error();
        return sampled;
    }
    sampled.outcome = SampledFrame::Outcome::encoded;
    sampled.jpeg = std::move(jpeg).value();
    return sampled;
}

// The answer of a generator for the n-th time, or a failure when it has none.
SampledFrame sampleNext(MovieMedia &media, FrameGenerator &generator, const std::vector<MediaTime> &times, size_t n)
{
    std::optional<GeneratedFrame> generated = generator.next();
    if (!generated) {
        // A generator that ends early still owes this answer: the times after it must go on.
        generated = GeneratedFrame{times[n], fail(Error(ErrorDomain::ffmpeg, -1,
                                                        QStringLiteral("no picture for the requested time")))};
    }
    return sample(media, std::move(*generated));
}

// One lane: the times first, first + stride, first + 2 stride ... before `end`, with a frame
// generator of its own, each handed on in time order as soon as it is done.
void runLane(MovieMedia &media, const QString &moviePath, const std::vector<MediaTime> &times, size_t first,
             size_t stride, size_t end, InOrderHandOff<SampledFrame> &handOff, const CancellationToken &token)
{
    std::vector<MediaTime> mine;
    for (size_t n = first; n < end; n += stride)
        mine.push_back(times[n]);
    if (mine.empty())
        return;
    auto generator = media.makeFrameGenerator(moviePath, std::move(mine), RecordingProcessor::frameTolerance());
    for (size_t n = first; n < end; n += stride) {
        if (!handOff.waitForTurn(n, token))
            return;
        handOff.deliver(n, sampleNext(media, *generator, times, n));
    }
}

// The last time on a thread of its own, ahead of its turn: a recording rarely ends on a keyframe,
// so its last picture is often the one that needs decoding from the keyframe before it, the
// longest piece of work by far; left to a lane, it would keep everything waiting at the end. Its
// result is the only one held out of turn.
void runLastTime(MovieMedia &media, const QString &moviePath, const std::vector<MediaTime> &times,
                 InOrderHandOff<SampledFrame> &handOff, const CancellationToken &token)
{
    if (token.isCancelled())
        return;
    const size_t last = times.size() - 1;
    auto generator = media.makeFrameGenerator(moviePath, {times[last]}, RecordingProcessor::frameTolerance(),
                                              RecordingProcessor::lastTimeDecoderThreads);
    handOff.deliver(last, sampleNext(media, *generator, times, last));
}

// Decodes, scales and encodes the frames of all times: the last one on a thread of its own, the
// others in lanes side by side, each lane taking every lane-count-th time; `write` receives the
// results one at a time in time order. At most eight results per lane (small JPEGs) are under way
// or waiting at once, whatever the recording's length.
void sampleAll(MovieMedia &media, const QString &moviePath, const std::vector<MediaTime> &times, int maxLanes,
               const std::function<void(SampledFrame &&)> &write, const CancellationToken &token)
{
    const size_t shared = times.size() - 1; // the times the lanes share: all but the last
    const size_t wanted = std::max<size_t>(1, std::min(size_t(std::max(1, maxLanes)), shared));
    InOrderHandOff<SampledFrame> handOff(8 * wanted, write);
    // The lanes' stride is the number of threads that could be started, so the threads wait for it.
    std::promise<size_t> laneCount;
    const std::shared_future<size_t> lanes = laneCount.get_future().share();
    const auto lane = [&, lanes](size_t index) {
        runLane(media, moviePath, times, index, lanes.get(), shared, handOff, token);
    };
    std::vector<std::thread> threads;
    bool lastStarted = false;
    try {
        threads.emplace_back([&] { runLastTime(media, moviePath, times, handOff, token); });
        lastStarted = true;
        for (size_t index = 0; index + 1 < wanted; ++index)
            threads.emplace_back(lane, index);
    } catch (const std::system_error &) {
        // no more threads to be had: fewer lanes
    }
    const size_t count = threads.size() + (lastStarted ? 0 : 1); // the last lane runs here
    laneCount.set_value(count);
    if (!lastStarted)
        runLastTime(media, moviePath, times, handOff, token);
    lane(count - 1);
    for (std::thread &thread : threads)
        thread.join();
}

// Runs blocking work on a worker thread and waits for it to end even when the token is
// cancelled meanwhile: the work stops early by itself (it watches the token), and nothing may
// remove the working directory while the work still writes into it. The answer is never empty.
// (Work is passed as a named object: temporaries inside co_await expressions are fragile.)
template <typename Work>
auto onWorker(Work &work)
{
    return Async::inWorker(CancellationToken(), std::move(work));
}
} // namespace

RecordingProcessor::RecordingProcessor(std::shared_ptr<MovieMedia> media, int frameLanes)
    : m_media(std::move(media)), m_frameLanes(std::max(1, frameLanes))
{
}

int RecordingProcessor::defaultFrameLanes()
{
    // Each lane holds a decoder and a full-size picture (about 9 MB for 1080p, with the decoder's
    // tables); past four lanes the time saved is small against the memory.
    return std::clamp(QThread::idealThreadCount(), 1, maxDefaultFrameLanes);
}

std::vector<MediaTime> RecordingProcessor::sampleTimes(double start, double end, double step)
{
    std::vector<MediaTime> times;
    if (!(step > 0) || !std::isfinite(start) || !std::isfinite(end))
        return times;
    for (long k = 0;; ++k) {
        const double t = std::fma(double(k), step, start);
        if (!(t <= end))
            break;
        times.push_back(MediaTime::fromSeconds(t, preferredTimescale));
    }
    return times;
}

QCoro::Task<Result<ProcessedRecording, RunError>> RecordingProcessor::process(QString moviePath,
                                                                              StageLabelSink stageLabel,
                                                                              CancellationToken token)
{
    const std::shared_ptr<MovieMedia> media = m_media;
    const auto setLabel = [&stageLabel](const char *label) {
        if (stageLabel)
            stageLabel(QString::fromUtf8(label));
    };

    auto made = TemporaryFiles::makeWorkingDirectory();
    if (!made)
        co_return fail(RunError(made.error()));
    const QString workingDirectory = made.value();
    Log::processing().info("working dir: %1", Log::priv(workingDirectory));
    const auto failure = [&workingDirectory](RunError error) {
        TemporaryFiles::removeItemIgnoringErrors(workingDirectory);
        return fail(std::move(error));
    };

    auto loadDuration = [media, moviePath, token]() -> Result<MediaTime, Error> {
        if (token.isCancelled())
            return fail(cancelledError());
        return media->loadDuration(moviePath);
    };
    auto durationDone = co_await onWorker(loadDuration);
    const auto duration = std::move(*durationDone);
    if (!duration)
        co_return failure(duration.error());
    if (!isUsableDuration(duration.value()))
        co_return failure(processingError(ProcessingError::Kind::emptyRecording));

    // The frames are made while the narration is saved (both only read the movie); the labels,
    // the log lines and which error wins still follow the order audio, then frames. The frame
    // work stops early when the caller cancels or the audio fails, and is always waited for:
    // nothing may remove the working directory while it still writes there.
    setLabel("Saving your narration…");
    const CancellationToken framesToken;
    QObject::connect(token.notifier(), &CancellationNotifier::cancelled, framesToken.notifier(),
                     [framesToken] { framesToken.cancel(); });
    if (token.isCancelled())
        framesToken.cancel();
    QFuture<Result<QList<ExtractedFrame>, RunError>> extracting =
        QtConcurrent::run([media, moviePath, workingDirectory, framesToken, lanes = m_frameLanes] {
            return extractFrames(*media, moviePath, workingDirectory, framesToken, lanes);
        });
    auto export_ = [media, moviePath, workingDirectory, token] {
        return exportAudio(*media, moviePath, workingDirectory, token);
    };
    auto audioDone = co_await onWorker(export_);
    const auto audio = std::move(*audioDone);
    if (!audio) {
        framesToken.cancel();
        co_await extracting;
        co_return failure(audio.error());
    }
    Log::processing().info("isolated audio: %1", Log::pub(QFileInfo(audio.value()).fileName()));

    setLabel("Capturing key moments…");
    const auto frames = co_await extracting;
    if (!frames)
        co_return failure(token.isCancelled() ? RunError(cancelledError()) : frames.error());
    const auto nameOf = [](const ExtractedFrame &frame) { return QFileInfo(frame.url).fileName(); };
    const QString none = QStringLiteral("—");
    Log::processing().info("extracted %1 frames (first=%2, last=%3)", Log::pub(qint64(frames->size())),
                           Log::pub(frames->isEmpty() ? none : nameOf(frames->first())),
                           Log::pub(frames->isEmpty() ? none : nameOf(frames->last())));

    setLabel("Wrapping up…");
    const QString audioPath = audio.value();
    const QList<ExtractedFrame> frameList = frames.value();
    const MediaTime movieDuration = duration.value();
    auto write = [audioPath, frameList, movieDuration, workingDirectory, token]() -> Result<void, RunError> {
        if (token.isCancelled())
            return fail(RunError(cancelledError()));
        if (auto written = writeManifest(audioPath, frameList, movieDuration, workingDirectory); !written)
            return fail(RunError(written.error()));
        return {};
    };
    auto manifestDone = co_await onWorker(write);
    const auto manifest = std::move(*manifestDone);
    if (!manifest)
        co_return failure(manifest.error());
    Log::processing().info("manifest written");

    co_return ProcessedRecording{audioPath, frameList, movieDuration, workingDirectory};
}

Result<QString, RunError> RecordingProcessor::exportAudio(MovieMedia &media, const QString &moviePath,
                                                          const QString &workingDirectory,
                                                          const CancellationToken &token)
{
    if (token.isCancelled())
        return fail(RunError(cancelledError()));
    const std::unique_ptr<AudioExportSession> session = media.makeAudioExportSession(moviePath);
    if (!session)
        return fail(RunError(processingError(ProcessingError::Kind::audioExportSetupFailed)));
    const QString audioPath = QDir(workingDirectory).filePath(kAudioFileName);
    auto exported = session->exportTo(audioPath, token);
    if (!exported) {
        if (exported.error().domain() == ErrorDomain::cancelled)
            return fail(RunError(exported.error()));
        return fail(RunError(ProcessingError{ProcessingError::Kind::audioExportFailed, exported.error()}));
    }
    return audioPath;
}

Result<QList<ExtractedFrame>, RunError> RecordingProcessor::extractFrames(MovieMedia &media, const QString &moviePath,
                                                                          const QString &workingDirectory,
                                                                          const CancellationToken &token, int frameLanes)
{
    if (token.isCancelled())
        return fail(RunError(cancelledError()));
    const auto hasVideo = media.loadHasVideoTrack(moviePath);
    if (!hasVideo)
        return fail(RunError(hasVideo.error()));
    if (!hasVideo.value())
        return fail(RunError(processingError(ProcessingError::Kind::noVideoTrack)));
    const auto duration = media.loadDuration(moviePath);
    if (!duration)
        return fail(RunError(duration.error()));
    if (!isUsableDuration(duration.value()))
        return fail(RunError(processingError(ProcessingError::Kind::emptyRecording)));
    const double end = std::min(duration->seconds(), sampleInterval * maxSampleCount);
    const std::vector<MediaTime> times = sampleTimes(sampleInterval, end, sampleInterval);
    if (times.empty())
        return fail(RunError(processingError(ProcessingError::Kind::emptyRecording)));

    // Written in time order as the lanes finish them; a failed time takes no number, so names and
    // indexes stay contiguous. A damaged movie can miss thousands of pictures: one missing picture
    // has its own line, more make one summary line, so they never flood the log that diagnostics read.
    struct Missing
    {
        MediaTime requestedTime;
        std::function<void()> logAlone; // the picture's own line
    };
    std::vector<Missing> missing;
    QList<ExtractedFrame> frames;
    int counter = 0;
    const QDir directory(workingDirectory);
    const auto write = [&](SampledFrame &&frame) {
        switch (frame.outcome) {
        case SampledFrame::Outcome::generationFailed:
            missing.push_back({frame.requestedTime, [time = frame.requestedTime, error = frame.error] {
                                   Log::processing().error("image generation failed at %1: %2",
                                                           Log::pub(QString::asprintf("%.2fs", time.seconds())),
                                                           Log::priv(error.description()));
                               }});
            return;
        case SampledFrame::Outcome::downsampleFailed:
            missing.push_back({frame.requestedTime, [counter] {
                                   Log::processing().error("downsample failed at index %1", Log::pub(qint64(counter)));
                               }});
            return;
        case SampledFrame::Outcome::encodeFailed:
            missing.push_back({frame.requestedTime, [counter] {
                                   Log::processing().error("JPEG encode failed at index %1", Log::pub(qint64(counter)));
                               }});
            return;
        case SampledFrame::Outcome::encoded:
            break;
        }
        const QString path = directory.filePath(frameFileName(counter));
        if (!PrivateFile::write(path, frame.jpeg)) {
            missing.push_back({frame.requestedTime, [counter] {
                                   Log::processing().error("JPEG encode failed at index %1", Log::pub(qint64(counter)));
                               }});
            return;
        }
        frames.append(ExtractedFrame{path, frame.actualTime, counter});
        ++counter;
    };
    sampleAll(media, moviePath, times, frameLanes, write, token);
    if (token.isCancelled())
        return fail(RunError(cancelledError()));
    if (missing.size() == 1)
        missing.front().logAlone();
    else if (missing.size() > 1)
        Log::processing().error("%1 of %2 frames missing (first at %3, last at %4)", Log::pub(qint64(missing.size())),
                                Log::pub(qint64(times.size())),
                                Log::pub(QString::asprintf("%.2fs", missing.front().requestedTime.seconds())),
                                Log::pub(QString::asprintf("%.2fs", missing.back().requestedTime.seconds())));
    if (frames.isEmpty())
        return fail(RunError(ProcessingError{ProcessingError::Kind::frameEncodingFailed, std::nullopt, 0}));
    return frames;
}

Result<void, ProcessingError> RecordingProcessor::writeManifest(const QString &audioPath,
                                                                const QList<ExtractedFrame> &frames,
                                                                MediaTime duration, const QString &workingDirectory)
{
    const auto encoded = RecordingManifest::make(audioPath, frames, duration).encode();
    if (!encoded)
        return fail(ProcessingError{ProcessingError::Kind::manifestWriteFailed, encoded.error()});
    const auto written = PrivateFile::writeAtomically(QDir(workingDirectory).filePath(kManifestFileName), *encoded);
    if (!written)
        return fail(ProcessingError{ProcessingError::Kind::manifestWriteFailed, written.error()});
    return {};
}
