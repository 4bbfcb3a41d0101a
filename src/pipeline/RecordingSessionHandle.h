#pragma once

#include "common/Result.h"
#include "pipeline/RunError.h"
#include "pipeline/SelectionRect.h"

#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// What the application state needs of one recording session: start it, stop or cancel it, and
// know its movie path. The session reports through the callbacks it was made with, all on the
// main thread:
//   onElapsed    seconds since capture started, about every 100 ms while running;
//   onAudioLevel the peak microphone level since the last report (0..1), at most every 0.08 s;
//   onFinish     once, after stop(), cancel() or a failure of a running session.
// A session whose start() failed never calls onFinish.
class RecordingSessionHandle
{
public:
    // How a session ended.
    struct Outcome
    {
        enum class Kind { finished, failed, cancelled };

        Kind kind = Kind::cancelled;
        QString movieFile;             // finished: the movie
        std::optional<RunError> error; // failed: why

        static Outcome finished(QString movieFile) { return {Kind::finished, std::move(movieFile), std::nullopt}; }
        static Outcome failed(RunError error) { return {Kind::failed, {}, std::move(error)}; }
        static Outcome cancelled() { return {}; }
    };

    struct Callbacks
    {
        std::function<void(double seconds)> onElapsed;
        std::function<void(const Outcome &outcome)> onFinish;
        std::function<void(float level)> onAudioLevel;
    };

    virtual ~RecordingSessionHandle() = default;

    // Sets up capture; returns once screen and microphone deliver (the session is then running).
    // Fails with a SessionError or the platform's Error.
    virtual QCoro::Task<Result<void, RunError>> start() = 0;
    // Running only: finish the movie (reported as finished) / delete it (reported as cancelled).
    // Otherwise both do nothing.
    virtual void stop() = 0;
    virtual void cancel() = 0;
    // Where the movie is (or will be) written; the application state deletes it when it lets a
    // session go that can no longer delete it itself.
    virtual QString outputPath() const = 0;
};

// Makes a session for a selection (absent: the whole main display) and a microphone id (empty:
// the system default input). Nothing is captured or written before start().
using RecordingSessionFactory = std::function<std::shared_ptr<RecordingSessionHandle>(
    std::optional<SelectionRect> selection, QString microphoneDeviceId, RecordingSessionHandle::Callbacks callbacks)>;
