#pragma once

#include "Deferred.h"
#include "pipeline/RecordingSessionHandle.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A recording session driven by the test. It behaves as the real one does towards its owner:
// start() completes when the test says so (a successful start writes the movie file); stop() and
// cancel() act only while running and begin the finalisation, which the test completes; an
// outcome is reported at most once, through the callbacks it was made with.
class FakeRecordingSession : public RecordingSessionHandle
{
public:
    enum class Lifecycle { idle, running, finishing, finished };

    FakeRecordingSession(std::optional<SelectionRect> selection, QString microphoneDeviceId, Callbacks callbacks,
                         QString outputPath);

    QCoro::Task<Result<void, RunError>> start() override;
    void stop() override;
    void cancel() override;
    QString outputPath() const override { return m_outputPath; }

    // Completes start(): success writes the movie file and makes the session running; a failure
    // leaves the state idle (and the file, when leaveFile: what a writer had created already).
    void startSucceeds();
    void startFails(RunError error, bool leaveFile = false);

    void reportElapsed(double seconds);
    void reportLevel(float level);

    // Completes a finalisation begun by stop() or cancel(): a stop reports the finished movie, a
    // cancel deletes it and reports cancelled.
    void completeFinalization();
    // A finalisation whose writer does not complete: the file stays and failed is reported.
    void finalizationFails(RunError error);
    // A failure while running (stream or microphone error): the file is deleted, unless the
    // writer could not finish it, and failed is reported.
    void failWhileRunning(RunError error, bool fileStays = false);

    const std::optional<SelectionRect> selection;
    const QString microphoneDeviceId;
    Lifecycle lifecycle = Lifecycle::idle;
    bool finalizingDeletesFile = false;
    int stopCalls = 0;
    int cancelCalls = 0;
    int outcomesReported = 0;

private:
    void report(const Outcome &outcome);

    Callbacks m_callbacks;
    QString m_outputPath;
    std::shared_ptr<Deferred<Result<void, RunError>>> m_start;
};

// Makes FakeRecordingSessions whose movies go into a folder, and remembers them without owning
// them, so a test can see when the application state lets one go.
class FakeSessionFactory
{
public:
    explicit FakeSessionFactory(QString directory) : m_directory(std::move(directory)) {}

    RecordingSessionFactory factory();

    int count() const { return int(m_sessions.size()); }
    // Null once the session was destroyed.
    std::shared_ptr<FakeRecordingSession> session(int index) const { return m_sessions.at(index).lock(); }
    std::shared_ptr<FakeRecordingSession> last() const { return session(count() - 1); }

private:
    QString m_directory;
    std::vector<std::weak_ptr<FakeRecordingSession>> m_sessions;
};
