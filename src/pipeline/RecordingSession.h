#pragma once

#include "common/Result.h"
#include "pipeline/RunError.h"
#include "pipeline/SerialExecutor.h"
#include "platform/CapturePlatform.h"
#include "pipeline/SelectionRect.h"

#include <QString>

#include <QCoroTask>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// One recording: the pixels of a display, of a rectangle on it or of one window, with the
// narration of one microphone, into a QuickTime movie in the private temporary folder.
//
// Use (main thread only):
//     auto session = RecordingSession::create(selection, microphoneId, onElapsed, onFinish, onAudioLevel, platform);
//     Result<void, RunError> started = co_await session->start();   // QCoro::Task
//     ... session->stop();   // or cancel(); onFinish later reports the one Outcome
// The owner keeps the returned shared_ptr; start() keeps the session alive until it returns. A
// session whose start() failed never calls onFinish; dropping it stops whatever it had started.
// Dropping a running or finishing session ends its capture at once: the movie is finished (or
// deleted, for a cancel, a failure, or a session dropped while running) but no outcome is
// reported any more.
//
// Threads: control and every callback on the main thread; screen frames arrive on
// "qm.capture.video", microphone buffers on "qm.capture.audio", and every writer operation after
// start() runs on "qm.capture.writer". Frames and buffers the writer is not ready for are dropped.
class RecordingSession : public std::enable_shared_from_this<RecordingSession>
{
public:
    // How a session ended, reported once through onFinish.
    struct Outcome
    {
        enum class Kind { finished, failed, cancelled };

        Kind kind = Kind::cancelled;
        QString movieFile;            // finished: the movie
        std::optional<RunError> error; // failed: why (an Error or a SessionError)

        static Outcome finished(QString movieFile) { return {Kind::finished, std::move(movieFile), std::nullopt}; }
        static Outcome failed(RunError error) { return {Kind::failed, {}, std::move(error)}; }
        static Outcome cancelled() { return {}; }
    };

    enum class LifecycleState { idle, running, finishing, finished };

    using ElapsedHandler = std::function<void(double seconds)>;
    using FinishHandler = std::function<void(const Outcome &outcome)>;
    using AudioLevelHandler = std::function<void(float level)>;

    // selection: absent records the first display whole. microphoneDeviceId: empty means the
    // system default input. onAudioLevel: absent means no level is measured. The movie path is
    // TemporaryFiles::newMoviePath() unless one is given; nothing is created before start(). When
    // the private temporary folder is refused, start() fails with writerFailedToStart carrying why.
    static std::shared_ptr<RecordingSession> create(std::optional<SelectionRect> selection, QString microphoneDeviceId,
                                                    ElapsedHandler onElapsed, FinishHandler onFinish,
                                                    AudioLevelHandler onAudioLevel, CapturePlatform platform,
                                                    QString outputPath = {});
    ~RecordingSession();

    RecordingSession(const RecordingSession &) = delete;
    RecordingSession &operator=(const RecordingSession &) = delete;

    // Sets up capture and returns once screen and microphone deliver, the state then running.
    // Fails with SessionError (alreadyStarted, noDisplaysAvailable, noMicrophoneAvailable,
    // soundServerNotAnswering, noSoundServer, writerFailedToStart, audioInputSetupFailed) or with the platform's
    // Error unchanged; the state then stays idle. Logs none of its failures. The main thread never
    // waits on a capture it stops after a failure.
    QCoro::Task<Result<void, RunError>> start();

    // Running only: finishes the movie and reports Outcome::finished (or failed). Else nothing.
    void stop();
    // Running only: ends capture, deletes the movie, reports Outcome::cancelled. Else nothing.
    void cancel();

    LifecycleState lifecycleState() const { return m_lifecycleState; }
    const QString &outputPath() const { return m_outputPath; }
    const std::optional<SelectionRect> &selection() const { return m_selection; }
    const QString &microphoneDeviceId() const { return m_microphoneDeviceId; }

    // Frames and buffers that may wait for the writer at once; later ones are dropped.
    static constexpr int maxPendingVideoFrames = 5;
    static constexpr int maxPendingAudioBuffers = 64;
    // Shortest time between two level reports, in seconds.
    static constexpr double levelReportInterval = 0.08;

private:
    RecordingSession(std::optional<SelectionRect> selection, QString microphoneDeviceId, ElapsedHandler onElapsed,
                     FinishHandler onFinish, AudioLevelHandler onAudioLevel, CapturePlatform platform,
                     QString outputPath);

    // Delivery threads.
    void handleVideoSample(const VideoFrame &frame);
    void handleAudioSample(const AudioBuffer &buffer);
    void streamDidStopWithError(const Error &error);
    void microphoneRuntimeError(const std::optional<Error> &error);
    // Writer thread.
    void appendVideoSample(const VideoFrame &frame);
    void appendAudioSample(const AudioBuffer &buffer);
    void writerStep(bool deletingFile, std::optional<RunError> failureError);
    // Main thread.
    void failSession(const RunError &error);
    void finalize(bool deletingFile, std::optional<RunError> failureError);
    // Stops the screen stream (when started) and the microphone off the main thread.
    QCoro::Task<> stopCapture();
    QCoro::Task<> stopCaptureAndFinish(bool deletingFile, std::optional<RunError> failureError);
    void publishElapsed();
    // Runs job on the main thread if this session still exists then.
    void postToMain(std::function<void(RecordingSession &)> job) const;

    std::optional<SelectionRect> m_selection;
    QString m_microphoneDeviceId;
    ElapsedHandler m_onElapsed;
    FinishHandler m_onFinish;
    AudioLevelHandler m_onAudioLevel;
    CapturePlatform m_platform;
    QString m_outputPath;
    std::optional<Error> m_outputPathError; // no usable movie path: start() fails with it
    std::weak_ptr<RecordingSession> m_weakSelf;

    // Main thread.
    LifecycleState m_lifecycleState = LifecycleState::idle;
    std::optional<double> m_sessionStartWallClock;
    std::unique_ptr<QTimer> m_elapsedTicker;
    bool m_runtimeErrorObserved = false;
    std::unique_ptr<ScreenStream> m_stream;       // also while starting, so a failed start stops it
    std::unique_ptr<MicrophoneCapture> m_capture; // likewise
    bool m_captureRunning = false;                // m_stream / m_capture started and not yet stopped

    // Set by start() before capture begins, then read only on the writer thread.
    std::unique_ptr<MovieWriter> m_writer;
    bool m_hasVideoInput = false;
    bool m_hasAudioInput = false;
    // Writer thread.
    std::optional<int64_t> m_sessionStartPts;
    // Audio delivery thread.
    float m_audioLevelPeakAccumulator = 0;
    double m_audioLevelLastEmit = 0;
    // Any thread.
    std::atomic<int> m_pendingVideo{0};
    std::atomic<int> m_pendingAudio{0};

    // Last member: destroyed first, after the sources have stopped, so that its remaining jobs
    // still see every other member.
    std::unique_ptr<SerialExecutor> m_writerQueue;
};
