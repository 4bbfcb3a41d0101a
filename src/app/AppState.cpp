/*
 * Drives one recording from Start to a prompt and exposes each step as notifying properties for
 * the pill and the other windows. Each session gets an increasing serial that its callbacks carry,
 * and every handler drops calls whose serial is no longer current. Sessions let go early are kept
 * in a released table until they report, so their movies can be deleted. After a finished
 * recording, processing and then transcription with prompt generation run as coroutines, each with
 * its own task handle, and a result lands only while its handle is still the current one and the
 * state is processing. Setters emit only on a change, and updateDerived then recomputes the
 * derived values and emits for those that changed.
 */
#include "app/AppState.h"

#include "app/FailureClassification.h"
#include "app/RunCost.h"
#include "app/RunErrorText.h"
#include "common/Log.h"
#include "common/Text.h"
#include "pipeline/TemporaryFiles.h"

#include <QMetaObject>

#include <algorithm>

#include <cmath>

namespace {

// One zero per level bar. handleAudioLevel relies on the list having exactly levelBarCount
// entries.
QList<double> zeroLevels() { return QList<double>(AppState::levelBarCount, 0.0); }

void removeIfSet(const QString &path)
{
    if (!path.isEmpty())
        TemporaryFiles::removeItemIgnoringErrors(path);
}

} // namespace

AppState::AppState(RecordingSessionFactory makeSession, RunServices services, FreeBytesQuery freeBytes, QObject *parent)
    : QObject(parent)
    , m_makeSession(std::move(makeSession))
    , m_services(std::move(services))
    , m_freeBytes(std::move(freeBytes))
    , m_crashReports(CrashReportSink::application())
    , m_audioLevels(zeroLevels())
{
}

AppState::~AppState() = default;

// ---- Derived values ----

bool AppState::canRetry() const
{
    // Retry is offered only for a failure whose reason is retryable, while the processed recording
    // is still kept and the attempt count is below the limit. The count is reset on each new
    // recording and on abandon.
    return m_state.isFailed() && FailureReason::isRetryable(m_state.reason()) && m_processedRecording.has_value()
        && m_failureRetryAttempts < maxRetryAttempts;
}

std::optional<PillState> AppState::pillState() const
{
    // Both wrappingUp and autoStopped show the wrapping-up pill with the timer. A failure shows
    // its message and, through canRetry, whether a Retry button appears.
    switch (m_state.kind()) {
    case RecordingState::Kind::idle: return std::nullopt;
    case RecordingState::Kind::recording: return PillState::recording(elapsedDisplay(), pillTotalDisplay);
    case RecordingState::Kind::wrappingUp:
    case RecordingState::Kind::autoStopped: return PillState::wrappingUp(elapsedDisplay(), pillTotalDisplay);
    case RecordingState::Kind::processing: return PillState::processing(m_processingStageLabel);
    case RecordingState::Kind::done:
        return m_isResultExpanded ? PillState::resultExpanded() : PillState::resultCompact();
    case RecordingState::Kind::failed:
        return PillState::error(FailureReason::message(m_state.reason(), m_state.keyStore()), canRetry());
    }
    return std::nullopt;
}

// ---- Recording control ----

void AppState::startRecording(const std::optional<SelectionRect> &selection, const QString &microphoneDeviceId)
{
    // A new recording starts only from idle. Calls in any other state are logged and dropped.
    if (m_state != RecordingState::idle()) {
        Log::state().notice("startRecording ignored — state is %1", Log::pub(m_state.name()));
        return;
    }
    // With no query set, or a query that has no answer, the disk check is skipped. A low reading
    // fails at once with diskFull and creates no session.
    if (const std::optional<qint64> free = m_freeBytes ? m_freeBytes() : std::nullopt;
        free && *free < minimumFreeBytes) {
        Log::state().notice("startRecording refused — only %1 bytes free (need %2)", Log::pub(*free),
                            Log::pub(minimumFreeBytes));
        setState(RecordingState::failed(RecordingFailureReason::diskFull));
        return;
    }

    // Leftover files from the previous run are deleted before the setters below clear the paths to
    // them; in the other order the paths would be lost.
    removeIfSet(m_lastRecordingURL);
    if (m_processedRecording)
        removeIfSet(m_processedRecording->workingDirectory);
    setIsResultExpanded(false);
    setActiveSelection(selection);
    setLastRecordingURL({});
    setProcessedRecording(std::nullopt);
    setGeneratedPrompt(std::nullopt);
    setResultHadNoNarration(false);
    setFailureRetryAttempts(0);
    setElapsedSeconds(0);
    setAudioLevels(zeroLevels());

    // The pre-increment makes the first serial 1, which keeps 0 free to mean that no session is
    // current (see setRecordingSession and stopMonitoringFor).
    const quint64 serial = ++m_lastSessionSerial;
    // Callbacks hold a QPointer, so a session that reports after this object is destroyed does
    // nothing.
    const QPointer<AppState> self(this);
    RecordingSessionHandle::Callbacks callbacks;
    callbacks.onElapsed = [self, serial](double seconds) {
        if (self)
            self->handleElapsed(serial, seconds);
    };
    callbacks.onFinish = [self, serial](const RecordingSessionHandle::Outcome &outcome) {
        if (self)
            self->handleSessionFinished(serial, outcome);
    };
    callbacks.onAudioLevel = [self, serial](float level) {
        if (self)
            self->handleAudioLevel(serial, level);
    };
    SessionPtr session = m_makeSession(selection, microphoneDeviceId, std::move(callbacks));
    // A session still starting is replaced: it is cancelled once its start returns.
    releaseCurrentSession();
    // Stores the serial that the callbacks above carry, so from here on only this session's
    // reports are handled.
    setRecordingSession(session, serial);
    // The coroutine is not awaited. It runs until its first suspension and finishes later on the
    // event loop.
    awaitSessionStart(self, std::move(session), serial);
}

QCoro::Task<> AppState::awaitSessionStart(QPointer<AppState> self, SessionPtr session, quint64 serial)
{
    // After the await, this object may be gone or the session replaced. The code below therefore
    // checks self and the serial before touching any state.
    const Result<void, RunError> started = co_await session->start();
    if (started.ok()) {
        if (self && self->m_recordingSessionSerial == serial) {
            self->setState(RecordingState::recording());
            self->breadcrumb(BreadcrumbCategory::stateMachine, BreadcrumbLevel::info, "recording started");
            // Monitoring is tagged with this serial so that stopMonitoringFor ends it only for the
            // session that started it.
            if (self->m_permissions.startMonitoring) {
                self->m_monitoringSerial = serial;
                self->m_permissions.startMonitoring([self](RecordingFailureReason reason) {
                    if (self)
                        self->handlePermissionRevoked(reason);
                });
            }
        } else {
            // Let go while it was starting: it must not go on capturing. Cancelled, it deletes its
            // movie and reports (to no effect); the released list keeps it alive until then.
            session->cancel();
        }
        co_return;
    }

    Log::state().error("session.start() failed: %1", Log::priv(RunErrorText::describe(started.error())));
    // The path is read before the session reference is dropped below.
    const QString movieFile = session->outputPath();
    if (self) {
        if (self->m_recordingSessionSerial == serial) {
            self->setRecordingSession(nullptr, 0);
            self->setActiveSelection(std::nullopt);
            const RecordingFailureReason reason = self->classify(started.error());
            if (FailureReason::isReportable(reason))
                self->capture(started.error(), QStringLiteral("recording"), "Recording start failed", reason);
            self->setState(RecordingState::failed(reason));
        } else {
            // A released session whose start failed is dropped from the released table, since its
            // callbacks will not report it.
            self->m_releasedSessions.remove(serial);
        }
    }
    // A failed start reports nothing; whatever it wrote is of no use and private.
    session.reset();
    removeIfSet(movieFile);
}

void AppState::handleElapsed(quint64 serial, double seconds)
{
    // Ticks from a released or replaced session are ignored.
    if (serial != m_recordingSessionSerial)
        return;
    setElapsedSeconds(seconds);
    // Both checks run on one tick. If a tick passes both limits at once, the state still goes
    // recording, then wrappingUp, then autoStopped.
    if (seconds >= wrapUpSeconds && m_state == RecordingState::recording())
        setState(RecordingState::wrappingUp());
    if (seconds >= autoStopSeconds && m_state == RecordingState::wrappingUp()) {
        setState(RecordingState::autoStopped());
        // The session's finish callback then delivers the movie, and handleSessionFinished starts
        // processing.
        if (m_recordingSession)
            m_recordingSession->stop();
    }
}

void AppState::handleAudioLevel(quint64 serial, float level)
{
    if (serial != m_recordingSessionSerial)
        return;
    // A sliding window of bars: the oldest is dropped and the newest appended. A list of the wrong
    // size is replaced by zeros first.
    QList<double> levels = m_audioLevels.size() == levelBarCount ? m_audioLevels : zeroLevels();
    const float gained = 4.0f * level;
    // The level gains 4 times and is held between levelFloor and 1. For example, 0.1 gives 0.4 and
    // 0.3 gives 1.2, which is capped to 1. A NaN fails the comparison and shows as a full bar.
    const float bar = !(gained < 1.0f) ? 1.0f : std::max(gained, levelFloor);
    levels.removeFirst();
    levels.append(double(bar));
    setAudioLevels(levels);
}

void AppState::stop()
{
    // Outside an active recording this does nothing. The outcome arrives later through the finish
    // callback.
    if (m_recordingSession && isRecordingActive())
        m_recordingSession->stop();
}

void AppState::cancel()
{
    // While recording, cancelling waits for the session's cancelled outcome to return to idle. In
    // any other state the run is dropped at once.
    if (m_recordingSession && isRecordingActive()) {
        m_recordingSession->cancel();
        return;
    }
    abandonRun();
}

void AppState::dismiss()
{
    // Cancels any session, then abandonRun moves it to the released table, so its later cancelled
    // report is handled as a released one.
    if (m_recordingSession)
        m_recordingSession->cancel();
    abandonRun();
}

void AppState::abandonRun()
{
    // Cancelling and clearing the handle makes isCurrentStage false for the running stage, so its
    // result is discarded.
    if (m_processingTask) {
        m_processingTask->cancel();
        setProcessingTask(nullptr);
    }
    removeIfSet(m_lastRecordingURL);
    if (m_processedRecording)
        removeIfSet(m_processedRecording->workingDirectory);
    releaseCurrentSession();
    setElapsedSeconds(0);
    setAudioLevels(zeroLevels());
    setIsResultExpanded(false);
    setActiveSelection(std::nullopt);
    setLastRecordingURL({});
    setProcessedRecording(std::nullopt);
    setGeneratedPrompt(std::nullopt);
    setResultHadNoNarration(false);
    setFailureRetryAttempts(0);
    setState(RecordingState::idle());
}

void AppState::handleSessionFinished(quint64 serial, const RecordingSessionHandle::Outcome &outcome)
{
    using Kind = RecordingSessionHandle::Outcome::Kind;
    // take returns null for a serial not in the table, such as one already removed after a failed
    // start.
    if (serial != m_recordingSessionSerial) {
        // A session let go earlier: it changes nothing of the current run, and whatever movie it
        // still left behind is deleted.
        SessionPtr released = m_releasedSessions.take(serial);
        // A finished outcome names its movie; otherwise the session's own output path is the file
        // to delete.
        if (outcome.kind == Kind::finished)
            removeIfSet(outcome.movieFile);
        else if (released)
            removeIfSet(released->outputPath());
        // Not destroyed inside its own callback.
        QMetaObject::invokeMethod(this, [released] {}, Qt::QueuedConnection);
        return;
    }

    SessionPtr session = m_recordingSession;
    setRecordingSession(nullptr, 0);
    // The queued lambda holds a copy of the session pointer until the event loop runs it, so the
    // session outlives this callback.
    QMetaObject::invokeMethod(this, [session] {}, Qt::QueuedConnection);
    if (m_permissions.stopMonitoring)
        m_permissions.stopMonitoring();
    m_monitoringSerial = 0;

    // A failure decided while the session was still current stands. The movie is deleted instead
    // of processed.
    if (m_state.isFailed()) {
        // A failure already decided stands; the recording is not needed any more.
        removeIfSet(outcome.kind == Kind::finished ? outcome.movieFile : session->outputPath());
        return;
    }
    switch (outcome.kind) {
    case Kind::finished:
        setLastRecordingURL(outcome.movieFile);
        // The state turns to processing before the stage starts, because isCurrentStage requires
        // it.
        setState(RecordingState::processing());
        beginProcessing(outcome.movieFile);
        return;
    case Kind::failed: {
        // An outcome that failed without an error is treated as a writer that failed to start.
        const RunError error = outcome.error.value_or(RunError{SessionError{SessionError::Kind::writerFailedToStart, {}}});
        Log::state().error("session failed: %1", Log::priv(RunErrorText::describe(error)));
        // A movie the writer could not finish would stay behind, forgotten.
        removeIfSet(session->outputPath());
        clearLiveValues();
        setProcessedRecording(std::nullopt);
        setGeneratedPrompt(std::nullopt);
        setResultHadNoNarration(false);
        setState(RecordingState::failed(classify(error)));
        return;
    }
    // A cancelled recording leaves nothing behind and returns to idle with the retry count reset.
    case Kind::cancelled:
        clearLiveValues();
        setProcessedRecording(std::nullopt);
        setGeneratedPrompt(std::nullopt);
        setResultHadNoNarration(false);
        setFailureRetryAttempts(0);
        setState(RecordingState::idle());
        return;
    }
}

void AppState::handlePermissionRevoked(RecordingFailureReason reason)
{
    // Reports that arrive when no recording is active are ignored.
    if (!isRecordingActive() || !m_recordingSession)
        return;
    Log::state().notice("permission revoked mid-session: %1", Log::pub(FailureReason::name(reason)));
    breadcrumb(BreadcrumbCategory::permissionChange, BreadcrumbLevel::warning, "permission revoked mid-session");
    if (m_permissions.stopMonitoring)
        m_permissions.stopMonitoring();
    m_monitoringSerial = 0;
    // The revoked session is cancelled and parked, so its later outcome arrives under an old
    // serial and cannot override this failure.
    releaseCurrentSession();
    clearLiveValues();
    setState(RecordingState::failed(reason));
}

// Ownership moves into the released table until the session reports. Monitoring is stopped while
// the serial is still known, because setRecordingSession then resets it to 0.
void AppState::releaseCurrentSession()
{
    if (!m_recordingSession)
        return;
    SessionPtr session = m_recordingSession;
    const quint64 serial = m_recordingSessionSerial;
    stopMonitoringFor(serial);
    setRecordingSession(nullptr, 0);
    m_releasedSessions.insert(serial, session);
    session->cancel();
}

void AppState::stopMonitoringFor(quint64 serial)
{
    // Serial 0 stands for no session, so it never matches.
    if (serial == 0 || m_monitoringSerial != serial)
        return;
    m_monitoringSerial = 0;
    if (m_permissions.stopMonitoring)
        m_permissions.stopMonitoring();
}

void AppState::clearLiveValues()
{
    setElapsedSeconds(0);
    setAudioLevels(zeroLevels());
    setIsResultExpanded(false);
    setActiveSelection(std::nullopt);
    setLastRecordingURL({});
}

// The permission queries let the classification tell a revoked permission apart from other
// failures.
RecordingFailureReason AppState::classify(const RunError &error) const
{
    return classifyFailure(error, m_permissions.queries);
}

void AppState::capture(const RunError &error, const QString &stage, const char *label, RecordingFailureReason reason)
{
    // The crash-report hooks may be unset, in which case nothing is sent.
    if (m_crashReports.capture)
        m_crashReports.capture(RunErrorText::forCrashReport(error), stage, label,
                               {{QStringLiteral("errorCode"), FailureReason::name(reason)}});
}

void AppState::breadcrumb(BreadcrumbCategory category, BreadcrumbLevel level, const char *message)
{
    if (m_crashReports.addBreadcrumb)
        m_crashReports.addBreadcrumb(category, level, message);
}

// ---- Processing run ----

void AppState::beginProcessing(const QString &movieFile)
{
    // The first label is set before the processor runs, so the pill never shows a label from an
    // earlier run.
    setProcessingStageLabel(savingNarrationLabel);
    breadcrumb(BreadcrumbCategory::pipelineStage, BreadcrumbLevel::info, "processing started");
    auto task = std::make_shared<ProcessingTask>();
    setProcessingTask(task);
    runProcessingStage(QPointer<AppState>(this), std::move(task), movieFile);
}

bool AppState::isCurrentStage(const TaskPtr &task) const
{
    // Compares the handle by identity. A stage that was abandoned, replaced or overtaken by
    // another state fails this test.
    return task && m_processingTask == task && m_state == RecordingState::processing();
}

QCoro::Task<> AppState::runProcessingStage(QPointer<AppState> self, TaskPtr task, QString movieFile)
{
    if (!self)
        co_return;
    // The service function is copied so the call does not depend on self once the coroutine has
    // suspended.
    const auto process = self->m_services.processRecording;
    // The processor's labels reach the pill only while this stage is the current one.
    std::function<void(const QString &)> setStageLabel = [self, task](const QString &label) {
        if (self && self->m_processingTask == task)
            self->setProcessingStageLabel(label);
    };
    // The task's token is how abandonRun cancels this stage.
    Result<ProcessedRecording, RunError> result = co_await process(movieFile, std::move(setStageLabel), task->token());

    if (result.ok()) {
        // On success the movie is no longer needed and the run moves on. A stale result's working
        // directory is deleted instead, so nothing is left behind.
        if (self && self->isCurrentStage(task)) {
            self->setProcessedRecording(result.value());
            TemporaryFiles::removeItemIgnoringErrors(movieFile);
            self->setLastRecordingURL({});
            self->startTranscriptionStage(result.value());
        } else {
            removeIfSet(result.value().workingDirectory);
        }
        co_return;
    }

    const RunError &error = result.error();
    Log::processing().error("failed: %1", Log::priv(RunErrorText::describe(error)));
    // Errors are logged even for stale stages, but only the current stage changes the state.
    if (!self || !self->isCurrentStage(task))
        co_return;
    // Disk full and an empty recording get their own reasons and are not reported. Any other error
    // is reported as a processing failure.
    if (isDiskFullError(error)) {
        self->setState(RecordingState::failed(RecordingFailureReason::diskFull));
    } else if (const auto *processing = std::get_if<ProcessingError>(&error);
               processing && processing->kind == ProcessingError::Kind::emptyRecording) {
        self->setState(RecordingState::failed(RecordingFailureReason::recordingTooShort));
    } else {
        self->capture(error, QStringLiteral("processing"), "Processing pipeline failed",
                      RecordingFailureReason::processingFailed);
        self->setState(RecordingState::failed(RecordingFailureReason::processingFailed));
    }
}

// A new handle starts with each transcription stage, including every retry, so results from an
// earlier attempt are not current.
void AppState::startTranscriptionStage(const ProcessedRecording &recording)
{
    // Replaces the handle of the stage that has just ended (not cancelled).
    auto task = std::make_shared<ProcessingTask>();
    setProcessingTask(task);
    runTranscriptionStage(QPointer<AppState>(this), std::move(task), recording);
}

QCoro::Task<> AppState::runTranscriptionStage(QPointer<AppState> self, TaskPtr task, ProcessedRecording recording)
{
    if (!self)
        co_return;
    self->setProcessingStageLabel(transcribingLabel);
    self->breadcrumb(BreadcrumbCategory::pipelineStage, BreadcrumbLevel::info, "transcription started");

    const auto transcribe = self->m_services.transcribe;
    // Only the processed audio file is sent for transcription.
    Result<Transcript, RunError> transcript = co_await transcribe(recording.audioURL, task->token());
    if (!transcript.ok()) {
        Log::promptGen().error("failed: %1", Log::priv(RunErrorText::describe(transcript.error())));
        // failTranscriptionStage makes its own check for the current stage.
        if (self)
            self->failTranscriptionStage(task, transcript.error());
        co_return;
    }
    Log::transcription().info("segments=%1 fullText.count=%2", Log::pub(qint64(transcript->segments.size())),
                              Log::pub(qint64(Text::graphemeCount(transcript->text))));
    // Checked again after each await: abandon or dismiss may have run during the request.
    if (!self || !self->isCurrentStage(task))
        co_return;

    self->setProcessingStageLabel(writingPromptLabel);
    self->breadcrumb(BreadcrumbCategory::pipelineStage, BreadcrumbLevel::info, "prompt generation started");
    const auto generate = self->m_services.generatePrompt;
    Result<PromptGenerationResult, RunError> generated =
        co_await generate(recording, transcript.value(), task->token());
    if (!generated.ok()) {
        Log::promptGen().error("failed: %1", Log::priv(RunErrorText::describe(generated.error())));
        if (self)
            self->failTranscriptionStage(task, generated.error());
        co_return;
    }
    const PromptGenerationResult &prompt = generated.value();
    Log::promptGen().info("OK — model=%1 in=%2 out=%3 prompt.count=%4", Log::pub(prompt.usage.model),
                          Log::pub(qint64(prompt.usage.inputTokens)), Log::pub(qint64(prompt.usage.outputTokens)),
                          Log::pub(qint64(Text::graphemeCount(prompt.prompt))));
    // The cost is logged before the check for the current stage, so a stale run is logged as well.
    RunCost::log(recording.duration, prompt.usage);
    if (!self || !self->isCurrentStage(task))
        co_return;

    self->setGeneratedPrompt(prompt.prompt);
    // The flag is set when the trimmed transcript has fewer graphemes than noNarrationCharacters.
    self->setResultHadNoNarration(Text::graphemeCount(Text::trimmingWhitespaceAndNewlines(transcript->text)) < noNarrationCharacters);
    if (self->m_addRecentPrompt)
        self->m_addRecentPrompt(prompt.prompt);
    // The prompt is set before the state turns to done, so listeners of stateChanged already see
    // it.
    self->setState(RecordingState::done());
    self->breadcrumb(BreadcrumbCategory::pipelineStage, BreadcrumbLevel::info, "prompt generation completed");
}

void AppState::failTranscriptionStage(const TaskPtr &task, const RunError &error)
{
    // Failures from stale stages are dropped.
    if (!isCurrentStage(task))
        return;
    const RecordingFailureReason reason = classify(error);
    if (FailureReason::isReportable(reason)) {
        const bool transcription = std::holds_alternative<TranscriptionError>(error);
        capture(error, transcription ? QStringLiteral("transcription") : QStringLiteral("promptGeneration"),
                "Prompt generation failed", reason);
    }
    // The processed recording stays for a retry.
    setState(RecordingState::failed(reason, failedKeyStore(error)));
}

void AppState::retry()
{
    // A retry skips processing and runs transcription again on the kept processed recording,
    // counting the attempt first so canRetry sees it.
    if (!canRetry() || !m_processedRecording)
        return;
    setFailureRetryAttempts(m_failureRetryAttempts + 1);
    setState(RecordingState::processing());
    startTranscriptionStage(*m_processedRecording);
}

// ---- Setters: notify only on a real change ----

void AppState::setState(RecordingState state)
{
    // An equal state emits nothing and leaves the derived values alone.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
    updateDerived();
}

void AppState::setElapsedSeconds(double seconds)
{
    if (m_elapsedSeconds == seconds)
        return;
    m_elapsedSeconds = seconds;
    emit elapsedSecondsChanged();
    updateDerived();
}

void AppState::setAudioLevels(const QList<double> &levels)
{
    if (m_audioLevels == levels)
        return;
    m_audioLevels = levels;
    emit audioLevelsChanged();
}

void AppState::setActiveSelection(const std::optional<SelectionRect> &selection)
{
    if (m_activeSelection == selection)
        return;
    m_activeSelection = selection;
    emit activeSelectionChanged();
}

void AppState::setLastRecordingURL(const QString &file)
{
    if (m_lastRecordingURL == file)
        return;
    m_lastRecordingURL = file;
    emit lastRecordingURLChanged();
}

void AppState::setProcessedRecording(const std::optional<ProcessedRecording> &recording)
{
    // Always notifies.
    m_processedRecording = recording;
    emit processedRecordingChanged();
    updateDerived();
}

void AppState::setProcessingStageLabel(const QString &label)
{
    if (m_processingStageLabel == label)
        return;
    m_processingStageLabel = label;
    emit processingStageLabelChanged();
    updateDerived();
}

void AppState::setIsResultExpanded(bool expanded)
{
    if (m_isResultExpanded == expanded)
        return;
    m_isResultExpanded = expanded;
    emit isResultExpandedChanged();
    updateDerived();
}

void AppState::setGeneratedPrompt(const std::optional<QString> &prompt)
{
    if (m_generatedPrompt == prompt)
        return;
    m_generatedPrompt = prompt;
    emit generatedPromptChanged();
}

void AppState::setResultHadNoNarration(bool value)
{
    if (m_resultHadNoNarration == value)
        return;
    m_resultHadNoNarration = value;
    emit resultHadNoNarrationChanged();
}

void AppState::setRecordingSession(SessionPtr session, quint64 serial)
{
    // The serial is updated even when the pointer is unchanged, and a null session always stores
    // 0.
    m_recordingSessionSerial = session ? serial : 0;
    if (m_recordingSession == session)
        return;
    m_recordingSession = std::move(session);
    emit recordingSessionChanged();
}

void AppState::setProcessingTask(TaskPtr task)
{
    if (m_processingTask == task)
        return;
    m_processingTask = std::move(task);
    emit processingTaskChanged();
}

void AppState::setFailureRetryAttempts(int attempts)
{
    if (m_failureRetryAttempts == attempts)
        return;
    m_failureRetryAttempts = attempts;
    emit failureRetryAttemptsChanged();
    updateDerived();
}

void AppState::updateDerived()
{
    // Each derived value is compared with its last emitted copy, so a setter that changes nothing
    // visible emits no derived signals.
    if (const bool active = isRecordingActive(); active != m_lastIsRecordingActive) {
        m_lastIsRecordingActive = active;
        emit isRecordingActiveChanged();
    }
    if (const bool retryable = canRetry(); retryable != m_lastCanRetry) {
        m_lastCanRetry = retryable;
        emit canRetryChanged();
    }
    if (QString display = elapsedDisplay(); display != m_lastElapsedDisplay) {
        m_lastElapsedDisplay = std::move(display);
        emit elapsedDisplayChanged();
    }
    // The pill is recomputed from state, label, elapsed time, expansion and retry eligibility, and
    // is emitted only when it differs.
    if (std::optional<PillState> pill = pillState(); pill != m_lastPillState) {
        m_lastPillState = std::move(pill);
        emit pillStateChanged();
    }
}
