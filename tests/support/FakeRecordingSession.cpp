/*
 * Implements the test-driven recording session and the factory that makes it. start() waits on a
 * Deferred holding the leftUnanswered failure as its answer until the test calls startSucceeds or
 * startFails. stop and cancel only mark a running session as finishing and choose whether the file
 * goes; completeFinalization, finalizationFails or failWhileRunning then report through report(),
 * which sets the lifecycle to finished, so each later report attempt finds the wrong state and
 * does nothing.
 */
#include "FakeRecordingSession.h"

#include "FakeRunServices.h"

#include <QDir>
#include <QFile>
#include <QUuid>

FakeRecordingSession::FakeRecordingSession(std::optional<SelectionRect> selection_, QString microphoneDeviceId_,
                                           Callbacks callbacks, QString outputPath)
    : selection(std::move(selection_))
    , microphoneDeviceId(std::move(microphoneDeviceId_))
    , m_callbacks(std::move(callbacks))
    , m_outputPath(std::move(outputPath))
    , m_start(std::make_shared<Deferred<Result<void, RunError>>>(fail(FakeRunServices::leftUnanswered())))
{
}

QCoro::Task<Result<void, RunError>> FakeRecordingSession::start()
{
    return awaitDeferred(m_start);
}

void FakeRecordingSession::stop()
{
    ++stopCalls;
    // Every call is counted, but only a running session changes; stop on an idle, finishing or
    // finished session does nothing more.
    if (lifecycle != Lifecycle::running)
        return;
    lifecycle = Lifecycle::finishing;
    // A stop keeps the movie when finalisation completes.
    finalizingDeletesFile = false;
}

void FakeRecordingSession::cancel()
{
    ++cancelCalls;
    if (lifecycle != Lifecycle::running)
        return;
    lifecycle = Lifecycle::finishing;
    // A cancel deletes the movie when finalisation completes.
    finalizingDeletesFile = true;
}

namespace {
void writeMovie(const QString &path)
{
    QFile file(path);
    // If the file cannot be opened, no movie exists and nothing is reported.
    if (file.open(QIODevice::WriteOnly))
        file.write("movie");
}
} // namespace

void FakeRecordingSession::startSucceeds()
{
    // The file is written before resolving, so it exists by the time the waiting code resumes.
    writeMovie(m_outputPath);
    lifecycle = Lifecycle::running;
    m_start->resolve({});
}

void FakeRecordingSession::startFails(RunError error, bool leaveFile)
{
    if (leaveFile)
        writeMovie(m_outputPath);
    // The lifecycle stays idle, so later stop, cancel or failure calls leave the session alone.
    m_start->resolve(fail(std::move(error)));
}

void FakeRecordingSession::reportElapsed(double seconds)
{
    if (m_callbacks.onElapsed)
        m_callbacks.onElapsed(seconds);
}

void FakeRecordingSession::reportLevel(float level)
{
    if (m_callbacks.onAudioLevel)
        m_callbacks.onAudioLevel(level);
}

void FakeRecordingSession::completeFinalization()
{
    // Only a finalisation begun by stop or cancel can complete; in any other state nothing is
    // reported.
    if (lifecycle != Lifecycle::finishing)
        return;
    if (finalizingDeletesFile) {
        QFile::remove(m_outputPath);
        report(Outcome::cancelled());
    } else {
        report(Outcome::finished(m_outputPath));
    }
}

void FakeRecordingSession::finalizationFails(RunError error)
{
    if (lifecycle != Lifecycle::finishing)
        return;
    // The movie file is left as it is.
    report(Outcome::failed(std::move(error)));
}

void FakeRecordingSession::failWhileRunning(RunError error, bool fileStays)
{
    if (lifecycle != Lifecycle::running)
        return;
    lifecycle = Lifecycle::finishing;
    // The file goes unless fileStays.
    if (!fileStays)
        QFile::remove(m_outputPath);
    report(Outcome::failed(std::move(error)));
}

void FakeRecordingSession::report(const Outcome &outcome)
{
    lifecycle = Lifecycle::finished;
    // Tests can check this stays at one.
    ++outcomesReported;
    // The owner may let this session go inside the callback; keep the callback itself alive.
    const auto onFinish = m_callbacks.onFinish;
    if (onFinish)
        onFinish(outcome);
}

RecordingSessionFactory FakeSessionFactory::factory()
{
    return [this](std::optional<SelectionRect> selection, QString microphoneDeviceId,
                  RecordingSessionHandle::Callbacks callbacks) -> std::shared_ptr<RecordingSessionHandle> {
        // Each session gets its own file in the folder, named from a fresh upper-case UUID without
        // braces.
        const QString path = QDir(m_directory).filePath(
            QStringLiteral("lumko-%1.mov").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
        auto session = std::make_shared<FakeRecordingSession>(std::move(selection), std::move(microphoneDeviceId),
                                                              std::move(callbacks), path);
        // Kept as a weak reference; the caller of the factory owns the session.
        m_sessions.push_back(session);
        return session;
    };
}
