#include "pipeline/RecordingProcessor.h"

#include "common/Async.h"
#include "common/Log.h"
#include "pipeline/PrivateFile.h"
#include "pipeline/RecordingManifest.h"
#include "pipeline/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <functional>
#include <cmath>
#include <system_error>
#include <thread>

namespace {
const QString kAudioFileName = QStringLiteral("audio.m4a");
const QString kManifestFileName = QStringLiteral("manifest.json");
// Frame pipelines run side by side, each with its own decoder, over consecutive runs of times.
// Two lanes take a three-minute 1080p recording from about 3 s to 1.5 s here; each further lane
// costs about 9 MB for its decoder and gains less.
constexpr int kMaxFrameLanes = 2;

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

std::vector<SampledFrame> sampleLane(MovieMedia &media, const QString &moviePath, std::vector<MediaTime> times,
                                     const CancellationToken &token)
{
    std::vector<SampledFrame> results;
    auto generator = media.makeFrameGenerator(moviePath, std::move(times), RecordingProcessor::frameTolerance());
    while (!token.isCancelled()) {
        std::optional<GeneratedFrame> generated = generator->next();
        if (!generated)
            break;
        SampledFrame &sampled = results.emplace_back();
        sampled.requestedTime = generated->requestedTime;
        if (!generated->picture) {
            sampled.outcome = SampledFrame::Outcome::generationFailed;
            sampled.error = generated->picture.error();
            continue;
        }
        sampled.actualTime = generated->picture->actualTime;
        const MovieImagePtr small =
            media.downsample(std::move(generated->picture->image), RecordingProcessor::frameSizeLimit);
        if (!small) {
            sampled.outcome = SampledFrame::Outcome::downsampleFailed;
            continue;
        }
        auto jpeg = media.encodeJpeg(*small, RecordingProcessor::jpegQuality);
        if (!jpeg) {
            sampled.outcome = SampledFrame::Outcome::encodeFailed;
            sampled.error = jpeg.error();
            continue;
        }
        sampled.outcome = SampledFrame::Outcome::encoded;
        sampled.jpeg = std::move(jpeg).value();
    }
    return results;
}

// Decodes, scales and encodes the frames of all times, in lanes running in parallel; the
// results come back in time order.
std::vector<SampledFrame> sampleAll(MovieMedia &media, const QString &moviePath, const std::vector<MediaTime> &times,
                                    const CancellationToken &token)
{
    const size_t lanes = std::clamp<size_t>(size_t(QThread::idealThreadCount()), 1, kMaxFrameLanes);
    const size_t laneCount = std::min(lanes, times.size());
    std::vector<std::vector<SampledFrame>> laneResults(laneCount);
    std::vector<std::function<void()>> lanesWork;
    size_t begin = 0;
    for (size_t lane = 0; lane < laneCount; ++lane) {
        const size_t count = times.size() / laneCount + (lane < times.size() % laneCount ? 1 : 0);
        std::vector<MediaTime> chunk(times.begin() + ptrdiff_t(begin), times.begin() + ptrdiff_t(begin + count));
        begin += count;
        lanesWork.emplace_back([&media, &moviePath, &token, &laneResults, lane, chunk = std::move(chunk)] {
            laneResults[lane] = sampleLane(media, moviePath, chunk, token);
        });
    }
    // All lanes but the last get a thread of their own; the last runs here.
    std::vector<std::thread> threads;
    for (size_t lane = 0; lane + 1 < laneCount; ++lane) {
        try {
            threads.emplace_back(std::ref(lanesWork[lane]));
        } catch (const std::system_error &) {
            lanesWork[lane](); // no thread to be had: the lane runs here instead
        }
    }
    lanesWork.back()();
    for (std::thread &thread : threads)
        thread.join();
    std::vector<SampledFrame> all;
    for (auto &results : laneResults)
        std::move(results.begin(), results.end(), std::back_inserter(all));
    return all;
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

RecordingProcessor::RecordingProcessor(std::shared_ptr<MovieMedia> media) : m_media(std::move(media)) {}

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
    const auto duration = std::move(*co_await onWorker(loadDuration));
    if (!duration)
        co_return failure(duration.error());
    if (!isUsableDuration(duration.value()))
        co_return failure(processingError(ProcessingError::Kind::emptyRecording));

    setLabel("Saving your narration…");
    auto export_ = [media, moviePath, workingDirectory, token] {
        return exportAudio(*media, moviePath, workingDirectory, token);
    };
    const auto audio = std::move(*co_await onWorker(export_));
    if (!audio)
        co_return failure(audio.error());
    Log::processing().info("isolated audio: %1", Log::pub(QFileInfo(audio.value()).fileName()));

    setLabel("Capturing key moments…");
    auto extract = [media, moviePath, workingDirectory, token] {
        return extractFrames(*media, moviePath, workingDirectory, token);
    };
    const auto frames = std::move(*co_await onWorker(extract));
    if (!frames)
        co_return failure(frames.error());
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
    const auto manifest = std::move(*co_await onWorker(write));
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
                                                                          const CancellationToken &token)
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

    const std::vector<SampledFrame> sampled = sampleAll(media, moviePath, times, token);
    if (token.isCancelled())
        return fail(RunError(cancelledError()));

    // Written in order; a failed time takes no number, so names and indexes stay contiguous.
    // A damaged movie can miss thousands of pictures: one missing picture has its own line, more
    // make one summary line, so they never flood the log that diagnostics read.
    struct Missing
    {
        MediaTime requestedTime;
        std::function<void()> logAlone; // the picture's own line
    };
    std::vector<Missing> missing;
    QList<ExtractedFrame> frames;
    int counter = 0;
    const QDir directory(workingDirectory);
    for (const SampledFrame &frame : sampled) {
        switch (frame.outcome) {
        case SampledFrame::Outcome::generationFailed:
            missing.push_back({frame.requestedTime, [time = frame.requestedTime, error = frame.error] {
                                   Log::processing().error("image generation failed at %1: %2",
                                                           Log::pub(QString::asprintf("%.2fs", time.seconds())),
                                                           Log::priv(error.description()));
                               }});
            continue;
        case SampledFrame::Outcome::downsampleFailed:
            missing.push_back({frame.requestedTime, [counter] {
                                   Log::processing().error("downsample failed at index %1", Log::pub(qint64(counter)));
                               }});
            continue;
        case SampledFrame::Outcome::encodeFailed:
            missing.push_back({frame.requestedTime, [counter] {
                                   Log::processing().error("JPEG encode failed at index %1", Log::pub(qint64(counter)));
                               }});
            continue;
        case SampledFrame::Outcome::encoded:
            break;
        }
        const QString path = directory.filePath(frameFileName(counter));
        if (!PrivateFile::write(path, frame.jpeg)) {
            missing.push_back({frame.requestedTime, [counter] {
                                   Log::processing().error("JPEG encode failed at index %1", Log::pub(qint64(counter)));
                               }});
            continue;
        }
        frames.append(ExtractedFrame{path, frame.actualTime, counter});
        ++counter;
    }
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
