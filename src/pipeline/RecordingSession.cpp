/*
 * Records one display and one microphone into a single movie file. start(), a main-thread
 * coroutine, resolves the display, builds the screen stream, the movie writer and the microphone
 * capture, and starts them. Samples then arrive on capture threads and are posted to a serial
 * writer queue, which alone touches the writer after start. stop(), cancel() and runtime failures
 * all pass through finalize(): it stops both captures off the main thread, then queues writerStep
 * behind any waiting samples, which finishes or removes the file and posts the outcome to the main
 * thread. Sessions must come from create(), because main-thread jobs reach the session only
 * through its weak self-reference and do nothing once the owner has let go.
 */
#include "pipeline/RecordingSession.h"

#include "common/Log.h"
#include "pipeline/CaptureTarget.h"
#include "pipeline/MicrophoneChoice.h"
#include "pipeline/PeakLevel.h"
#include "pipeline/TemporaryFiles.h"
#include "platform/MediaClock.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <thread>

namespace {
// Log text for any RunError: an Error gives its description; a SessionError gives its kind as a
// number plus the underlying description, e.g. "SessionError 3: device busy"; any other
// alternative gives only "run error".
QString describe(const RunError &error)
{
    if (const auto *plain = std::get_if<Error>(&error))
        return plain->description();
    if (const auto *session = std::get_if<SessionError>(&error)) {
        QString text = QStringLiteral("SessionError %1").arg(int(session->kind));
        if (session->underlying)
            text += QStringLiteral(": ") + session->underlying->description();
        return text;
    }
    return QStringLiteral("run error");
}

SessionError sessionError(SessionError::Kind kind, std::optional<Error> underlying = std::nullopt)
{
    return SessionError{kind, std::move(underlying)};
}

// True only for an audio-domain error carrying serverNotAnswering; start() uses it to tell a
// silent sound server apart from other microphone failures.
bool isServerSilence(const Error &error)
{
    return error.domain() == ErrorDomain::audio && error.code() == int(AudioErrorCode::serverNotAnswering);
}
} // namespace

// Sessions are made only here, so the object is owned by a shared_ptr, which the shared_from_this
// calls below need.
std::shared_ptr<RecordingSession> RecordingSession::create(std::optional<SelectionRect> selection,
                                                           QString microphoneDeviceId, ElapsedHandler onElapsed,
                                                           FinishHandler onFinish, AudioLevelHandler onAudioLevel,
                                                           CapturePlatform platform, QString outputPath)
{
    std::shared_ptr<RecordingSession> session(
        new RecordingSession(std::move(selection), std::move(microphoneDeviceId), std::move(onElapsed),
                             std::move(onFinish), std::move(onAudioLevel), std::move(platform), std::move(outputPath)));
    // postToMain and streamDidStopWithError lock this weak pointer to reach the session; left
    // empty, every job they post would be dropped.
    session->m_weakSelf = session;
    return session;
}

RecordingSession::RecordingSession(std::optional<SelectionRect> selection, QString microphoneDeviceId,
                                   ElapsedHandler onElapsed, FinishHandler onFinish, AudioLevelHandler onAudioLevel,
                                   CapturePlatform platform, QString outputPath)
    : m_selection(std::move(selection))
    , m_microphoneDeviceId(std::move(microphoneDeviceId))
    , m_onElapsed(std::move(onElapsed))
    , m_onFinish(std::move(onFinish))
    , m_onAudioLevel(std::move(onAudioLevel))
    , m_platform(std::move(platform))
    , m_outputPath(std::move(outputPath))
    , m_writerQueue(std::make_unique<SerialExecutor>(QStringLiteral("qm.capture.writer")))
{
    // An empty output path asks for a fresh temporary movie path; when none can be made, the error
    // is kept rather than thrown, and start() reports it as writerFailedToStart.
    if (m_outputPath.isEmpty()) {
        auto path = TemporaryFiles::newMoviePath();
        if (path)
            m_outputPath = *path;
        else
            m_outputPathError = path.error(); // start() fails with it; nothing is written
    }
    // Without an injected clock, the media clock gives both the elapsed time and the level-report
    // pacing.
    if (!m_platform.clock)
        m_platform.clock = [] { return MediaClock::nowSeconds(); };
}

RecordingSession::~RecordingSession()
{
    // Nobody will hear from this session any more: stop capturing (no screen or microphone may be
    // left running), then let the writer queue run out.
    if (m_elapsedTicker)
        m_elapsedTicker->stop();
    if (m_stream)
        m_stream->stopCapture();
    if (m_capture)
        m_capture->stopRunning();
    // Still running means stop, cancel and failSession were never called, since each moves the
    // state to finishing. The job captures this, but it runs before the destructor returns,
    // because resetting the queue below drains and joins.
    if (m_lifecycleState == LifecycleState::running) {
        // Dropped without stop or cancel: a recording nobody can collect is removed at once.
        m_writerQueue->post([this] {
            // The tracks are closed only if the writer is still writing; the file is removed
            // either way.
            if (m_writer && m_writer->status() == MovieWriter::Status::writing) {
                m_writer->markAsFinished(MovieWriter::Track::video);
                m_writer->markAsFinished(MovieWriter::Track::audio);
                m_writer->finishWriting();
            }
            QFile::remove(m_outputPath);
        });
    }
    m_writerQueue.reset(); // runs what is queued (a pending writer step included), then joins
}

void RecordingSession::postToMain(std::function<void(RecordingSession &)> job) const
{
    // Queued to the application object, so the job runs on the main thread later and only if some
    // owner still holds the session.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = m_weakSelf, job = std::move(job)] {
            if (auto self = weak.lock())
                job(*self);
        },
        Qt::QueuedConnection);
}

QCoro::Task<Result<void, RunError>> RecordingSession::start()
{
    // Only start() itself has to keep the session alive while suspended; a second start() fails as
    // alreadyStarted.
    auto self = shared_from_this(); // alive until start() returns, whatever the owner does
    if (m_lifecycleState != LifecycleState::idle)
        co_return fail(sessionError(SessionError::Kind::alreadyStarted));
    if (m_outputPathError)
        co_return fail(sessionError(SessionError::Kind::writerFailedToStart, *m_outputPathError));

    // A failure to list shareable content is returned as the platform's Error, unchanged.
    auto listed = m_platform.screens->shareableContent();
    if (auto *error = std::get_if<Error>(&listed))
        co_return fail(*error);
    const ShareableContent content = std::get<ShareableContent>(std::move(listed));

    const auto resolved = CaptureTarget::resolveDisplay(content, m_platform.screens->screens(),
                                                        m_platform.screens->mainScreen(), m_selection);
    if (!resolved)
        co_return fail(sessionError(SessionError::Kind::noDisplaysAvailable));

    const CaptureTarget::StreamSetup setup = CaptureTarget::streamSetup(m_selection, *resolved, content);
    // The stream is created but not started; its error callback may fire on any thread.
    auto stream = m_platform.screens->createStream(setup.filter, setup.configuration,
                                                   [this](const Error &error) { streamDidStopWithError(error); });

    auto created = m_platform.createMovieWriter(m_outputPath);
    if (auto *error = std::get_if<Error>(&created))
        co_return fail(*error);
    std::unique_ptr<MovieWriter> writer = std::get<std::unique_ptr<MovieWriter>>(std::move(created));

    if (!writer->addVideoInput({setup.configuration.width, setup.configuration.height}))
        co_return fail(sessionError(SessionError::Kind::writerFailedToStart, writer->error()));
    if (!writer->addAudioInput(MovieWriter::AudioSettings{}))
        co_return fail(sessionError(SessionError::Kind::writerFailedToStart, writer->error()));

    // When the saved device id is not found, the choice falls back to the system default and the
    // fallback is logged.
    const MicrophoneChoice choice = MicrophoneChoice::resolve(*m_platform.microphones, m_microphoneDeviceId);
    if (choice.fellBack())
        Log::capture().notice("persisted mic uniqueID '%1' not found — falling back to system default",
                              Log::priv(m_microphoneDeviceId));
    const std::optional<AudioDevice> &microphone = choice.device();
    // No device at all: no sound server gives noSoundServer, an answering server gives
    // noMicrophoneAvailable, otherwise soundServerNotAnswering.
    if (!microphone) {
        MicrophoneService &microphones = *m_platform.microphones;
        co_return fail(sessionError(microphones.noSoundServer()         ? SessionError::Kind::noSoundServer
                                    : microphones.soundServerAnswers() ? SessionError::Kind::noMicrophoneAvailable
                                                                       : SessionError::Kind::soundServerNotAnswering));
    }

    auto opened = m_platform.microphones->createCapture(*microphone);
    if (auto *error = std::get_if<Error>(&opened))
        co_return fail(sessionError(SessionError::Kind::audioInputSetupFailed, *error));
    // Kept as a member from here on, so the destructor stops it even if a later step fails.
    m_capture = std::get<std::unique_ptr<MicrophoneCapture>>(std::move(opened));
    if (!m_capture->addOutput([this](const AudioBuffer &buffer) { handleAudioSample(buffer); },
                              QStringLiteral("qm.capture.audio")))
        co_return fail(sessionError(SessionError::Kind::audioInputSetupFailed));

    // Writing starts before the stream does, so the first screen frames find the writer ready.
    if (!writer->startWriting())
        co_return fail(sessionError(SessionError::Kind::writerFailedToStart, writer->error()));

    // From here on the writer is only touched on the writer queue.
    m_writer = std::move(writer);
    m_hasVideoInput = true;
    m_hasAudioInput = true;
    m_stream = std::move(stream);

    // Added only after m_writer is set, so frames from the first callback can already be queued.
    if (auto error = m_stream->addOutput([this](const VideoFrame &frame) { handleVideoSample(frame); },
                                         QStringLiteral("qm.capture.video")))
        co_return fail(*error);
    if (auto error = m_stream->startCapture())
        co_return fail(*error);
    // From here on stopCapture() also stops the stream; before this only the microphone is
    // stopped.
    m_captureRunning = true;

    // The microphone's start blocks; it runs off the main thread while start() waits. (Here and in
    // stopCapture() the work and its future are named: g++ 12 mishandles temporaries in co_await.)
    MicrophoneCapture *capture = m_capture.get();
    const auto startMicrophone = [capture] { return capture->startRunning(); };
    // Runs on the thread pool, so the main thread keeps its event loop while start() waits.
    QFuture<std::optional<Error>> microphoneStarted = QtConcurrent::run(startMicrophone);
    const std::optional<Error> micFailure = co_await microphoneStarted;
    // The state stays idle on this path, so stop, cancel and runtime errors remain no-ops.
    if (micFailure) {
        // Without a microphone the screen must not keep recording either.
        co_await stopCapture();
        // The server may have stopped between the listing and the start: the device watch knows.
        const bool serverSilent = isServerSilence(*micFailure) || !m_platform.microphones->soundServerAnswers();
        const bool serverMissing = !serverSilent && m_platform.microphones->noSoundServer();
        co_return fail(sessionError(serverSilent    ? SessionError::Kind::soundServerNotAnswering
                                    : serverMissing ? SessionError::Kind::noSoundServer
                                                    : SessionError::Kind::audioInputSetupFailed,
                                    *micFailure));
    }

    // Running only once every part has started; stop(), cancel() and failSession() check for it.
    m_lifecycleState = LifecycleState::running;

    // Cleared again by finalize(), so runtime errors still queued after that are ignored.
    m_runtimeErrorObserved = true;
    m_capture->setRuntimeErrorHandler([this](const std::optional<Error> &error) { microphoneRuntimeError(error); });

    m_sessionStartWallClock = m_platform.clock();
    m_elapsedTicker = std::make_unique<QTimer>();
    // The elapsed time is published ten times a second.
    m_elapsedTicker->setInterval(100);
    QObject::connect(m_elapsedTicker.get(), &QTimer::timeout, [this] { publishElapsed(); });
    m_elapsedTicker->start();
    co_return {};
}

void RecordingSession::publishElapsed()
{
    // The elapsed callback may release the owner's last reference; this keeps the session alive
    // until the callback returns.
    auto self = shared_from_this(); // the callback may drop the owner's reference
    if (m_sessionStartWallClock && m_onElapsed)
        m_onElapsed(m_platform.clock() - *m_sessionStartWallClock);
}

// ---- samples ------------------------------------------------------------------------------

void RecordingSession::handleVideoSample(const VideoFrame &frame)
{
    // Runs on the stream's thread, so the work here stays small.
    if (!frame.dataReady)
        return;
    if (frame.status && *frame.status != VideoFrame::complete)
        return; // idle or blank: nothing new to show
    // The counter rises here and falls on the writer thread when a job starts, so it counts frames
    // queued but not yet taken.
    if (m_pendingVideo.load() >= maxPendingVideoFrames)
        return; // the writer is behind: drop rather than queue without bound
    ++m_pendingVideo;
    m_writerQueue->post([this, frame] {
        --m_pendingVideo;
        appendVideoSample(frame);
    });
}

void RecordingSession::appendVideoSample(const VideoFrame &frame)
{
    if (!m_writer || !m_hasVideoInput)
        return;
    // The movie's time zero is the first kept screen frame; audio stamped earlier is dropped in
    // appendAudioSample.
    if (!m_sessionStartPts) {
        // The movie begins at the first kept screen frame.
        m_writer->startSession(frame.ptsNs);
        m_sessionStartPts = frame.ptsNs;
    }
    // A frame that comes while the video input is busy is dropped instead of waiting.
    if (m_writer->isReadyForMoreMediaData(MovieWriter::Track::video))
        m_writer->appendVideo(frame);
}

void RecordingSession::handleAudioSample(const AudioBuffer &buffer)
{
    if (!buffer.dataReady)
        return;
    // Keeps the highest level seen since the last report; e.g. buffers at 0.2, 0.7 and 0.4 within
    // one interval report 0.7, then the peak resets to 0.
    if (m_onAudioLevel) {
        const float level = peakLevel(buffer);
        if (level > m_audioLevelPeakAccumulator)
            m_audioLevelPeakAccumulator = level;
        const double now = m_platform.clock();
        if (now - m_audioLevelLastEmit >= levelReportInterval) {
            const float peak = m_audioLevelPeakAccumulator;
            m_audioLevelLastEmit = now;
            m_audioLevelPeakAccumulator = 0;
            postToMain([peak](RecordingSession &session) {
                if (session.m_onAudioLevel) {
                    auto self = session.shared_from_this();
                    session.m_onAudioLevel(peak);
                }
            });
        }
    }
    // Audio has its own cap, so a backlog of frames never shuts out audio buffers.
    if (m_pendingAudio.load() >= maxPendingAudioBuffers)
        return;
    ++m_pendingAudio;
    m_writerQueue->post([this, buffer] {
        --m_pendingAudio;
        appendAudioSample(buffer);
    });
}

void RecordingSession::appendAudioSample(const AudioBuffer &buffer)
{
    if (!m_writer || !m_hasAudioInput)
        return;
    // Audio that comes before the first screen frame would land before the movie's start.
    if (!m_sessionStartPts || buffer.ptsNs < *m_sessionStartPts)
        return; // before the movie's first frame
    if (m_writer->isReadyForMoreMediaData(MovieWriter::Track::audio))
        m_writer->appendAudio(buffer);
}

// ---- stopping -----------------------------------------------------------------------------

void RecordingSession::stop()
{
    if (m_lifecycleState != LifecycleState::running)
        return;
    // Leaving running at once makes repeat calls, and any failure arriving later, into no-ops.
    m_lifecycleState = LifecycleState::finishing;
    finalize(false, std::nullopt);
}

void RecordingSession::cancel()
{
    if (m_lifecycleState != LifecycleState::running)
        return;
    m_lifecycleState = LifecycleState::finishing;
    // Cancelling asks writerStep to remove the file and report cancelled.
    finalize(true, std::nullopt);
}

// Fails only a running session; a failure while finishing or finished is ignored, and the first
// failure wins.
void RecordingSession::failSession(const RunError &error)
{
    if (m_lifecycleState != LifecycleState::running)
        return;
    Log::capture().error("failSession: %1", Log::priv(describe(error)));
    m_lifecycleState = LifecycleState::finishing;
    finalize(true, error);
}

void RecordingSession::streamDidStopWithError(const Error &error)
{
    // Any thread. The line is written even when the session is gone or already finishing.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = m_weakSelf, error] {
            Log::capture().error("screen stream stopped with error: %1", Log::priv(error.description()));
            if (auto self = weak.lock())
                self->failSession(error);
        },
        Qt::QueuedConnection);
}

// A runtime report with no error counts as audioInputSetupFailed.
void RecordingSession::microphoneRuntimeError(const std::optional<Error> &error)
{
    postToMain([error](RecordingSession &session) {
        if (!session.m_runtimeErrorObserved)
            return;
        if (error)
            session.failSession(*error);
        else
            session.failSession(sessionError(SessionError::Kind::audioInputSetupFailed));
    });
}

void RecordingSession::finalize(bool deletingFile, std::optional<RunError> failureError)
{
    if (m_elapsedTicker)
        m_elapsedTicker->stop();
    // With no start time, publishElapsed reports nothing even if a tick is already queued.
    m_sessionStartWallClock.reset();
    m_runtimeErrorObserved = false;
    stopCaptureAndFinish(deletingFile, std::move(failureError));
}

QCoro::Task<> RecordingSession::stopCapture()
{
    // The stream is stopped only if it really started; the microphone always is, if it was
    // created.
    ScreenStream *stream = m_captureRunning ? m_stream.get() : nullptr;
    MicrophoneCapture *capture = m_capture.get();
    // Both stops block (the stream joins its thread, the microphone its loop's): they run side by
    // side off the main thread.
    const auto stopBoth = [stream, capture] {
        // A thread of its own lets both blocking stops overlap instead of running one after
        // another.
        std::thread microphoneStop([capture] {
            if (capture)
                capture->stopRunning();
        });
        if (stream)
            stream->stopCapture();
        microphoneStop.join();
    };
    QFuture<void> stopped = QtConcurrent::run(stopBoth);
    co_await stopped;
    m_captureRunning = false;
}

QCoro::Task<> RecordingSession::stopCaptureAndFinish(bool deletingFile, std::optional<RunError> failureError)
{
    // The owner may drop the session during the await; without this the job below could capture a
    // dead this.
    auto self = shared_from_this(); // held until the writer step is queued
    co_await stopCapture();
    // Queued behind every sample already waiting, since both captures have stopped.
    m_writerQueue->post([this, deletingFile, failureError] { writerStep(deletingFile, failureError); });
}

void RecordingSession::writerStep(bool deletingFile, std::optional<RunError> failureError)
{
    // Writer thread. The file is finished or removed even when the owner has dropped the session
    // meanwhile (then no outcome is reported): a cancelled recording never stays on disk.
    if (!m_writer || !m_hasVideoInput) {
        // Reached only without a writer: a cancel is still reported as cancelled, anything else as
        // writerFailedToStart.
        postToMain([deletingFile](RecordingSession &session) {
            session.m_lifecycleState = LifecycleState::finished;
            auto self = session.shared_from_this();
            if (session.m_onFinish)
                session.m_onFinish(deletingFile ? Outcome::cancelled()
                                                : Outcome::failed(sessionError(SessionError::Kind::writerFailedToStart)));
        });
        return;
    }
    m_writer->markAsFinished(MovieWriter::Track::video);
    // The audio track is closed only if it was added.
    if (m_hasAudioInput)
        m_writer->markAsFinished(MovieWriter::Track::audio);
    m_writer->finishWriting();

    Outcome outcome;
    // A failure counts over a cancel, and both over the writer's own status; the file is removed
    // in both cases.
    if (failureError) {
        QFile::remove(m_outputPath);
        outcome = Outcome::failed(*failureError);
    } else if (deletingFile) {
        QFile::remove(m_outputPath);
        outcome = Outcome::cancelled();
    } else if (m_writer->status() == MovieWriter::Status::completed) {
        outcome = Outcome::finished(m_outputPath);
    } else if (auto error = m_writer->error()) {
        // A writer that did not complete keeps the partial file on disk.
        outcome = Outcome::failed(*error); // the unfinished file stays for the launch sweep
    } else {
        outcome = Outcome::failed(sessionError(SessionError::Kind::writerFailedToStart));
    }
    // The file is already finished or removed by now; if the owner has gone meanwhile, only the
    // report is dropped.
    postToMain([outcome](RecordingSession &session) {
        session.m_lifecycleState = LifecycleState::finished;
        auto self = session.shared_from_this();
        if (session.m_onFinish)
            session.m_onFinish(outcome);
    });
}
