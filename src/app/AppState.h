#pragma once

#include "app/CrashReportSink.h"
#include "app/ProcessingTask.h"
#include "app/RecordingPermissions.h"
#include "pipeline/RecordingSessionHandle.h"
#include "app/RecordingState.h"
#include "app/RunServices.h"
#include "common/Text.h"
#include "pipeline/TemporaryFiles.h"
#include "pipeline/SelectionRect.h"
#include "app/PillState.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The application's single model, on the main thread: the recording state machine, the live
// values of a recording (elapsed time, level meter, selection), the results of the last run and
// the handles of the work under way (the recording session and the current processing stage).
//
// Recording: startRecording() (from idle) makes a session and starts it; its elapsed reports
// drive the 150 s wrap-up and the 180 s automatic stop; stop(), cancel() and dismiss() end it;
// its one outcome moves on to processing, a failure or idle. Processing: the processor, then
// transcription and prompt generation, each stage a task whose handle is processingTask; a
// retryable failure can be retried twice from the kept processed recording.
//
// Every session callback and every stage is tied to the session or stage that produced it: a
// late report of a session that is no longer current, or a result of a stage that was cancelled
// or replaced, never changes the current run; it only cleans up its own files. Sessions the state
// lets go are kept until they have reported, so that they still finish and delete their movie.
class AppState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(RecordingState state READ state NOTIFY stateChanged)
    Q_PROPERTY(double elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(QList<double> audioLevels READ audioLevels NOTIFY audioLevelsChanged)
    Q_PROPERTY(std::optional<SelectionRect> activeSelection READ activeSelection NOTIFY activeSelectionChanged)
    Q_PROPERTY(QString lastRecordingURL READ lastRecordingURL NOTIFY lastRecordingURLChanged)
    Q_PROPERTY(std::optional<ProcessedRecording> processedRecording READ processedRecording NOTIFY processedRecordingChanged)
    Q_PROPERTY(QString processingStageLabel READ processingStageLabel NOTIFY processingStageLabelChanged)
    Q_PROPERTY(bool isResultExpanded READ isResultExpanded WRITE setIsResultExpanded NOTIFY isResultExpandedChanged)
    Q_PROPERTY(std::optional<QString> generatedPrompt READ generatedPrompt NOTIFY generatedPromptChanged)
    Q_PROPERTY(bool resultHadNoNarration READ resultHadNoNarration NOTIFY resultHadNoNarrationChanged)
    Q_PROPERTY(std::shared_ptr<RecordingSessionHandle> recordingSession READ recordingSession NOTIFY recordingSessionChanged)
    Q_PROPERTY(std::shared_ptr<ProcessingTask> processingTask READ processingTask NOTIFY processingTaskChanged)
    Q_PROPERTY(int failureRetryAttempts READ failureRetryAttempts NOTIFY failureRetryAttemptsChanged)
    // Derived.
    Q_PROPERTY(bool isRecordingActive READ isRecordingActive NOTIFY isRecordingActiveChanged)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY canRetryChanged)
    Q_PROPERTY(std::optional<PillState> pillState READ pillState NOTIFY pillStateChanged)
    Q_PROPERTY(QString elapsedDisplay READ elapsedDisplay NOTIFY elapsedDisplayChanged)

public:
    static constexpr qint64 minimumFreeBytes = 1'500'000'000;
    static constexpr double wrapUpSeconds = 150;
    static constexpr double autoStopSeconds = 180;
    static constexpr int levelBarCount = 22;
    static constexpr float levelFloor = 0.08f;
    static constexpr int maxRetryAttempts = 2;
    static constexpr int noNarrationCharacters = 10;
    static inline const QString pillTotalDisplay = QStringLiteral("3:00");

    // Stage labels, in the order a run shows them (the processor sets its own in between).
    static inline const QString savingNarrationLabel = QStringLiteral("Saving your narration…");
    static inline const QString transcribingLabel = QStringLiteral("Transcribing your narration…");
    static inline const QString writingPromptLabel = QStringLiteral("Writing your prompt…");

    using FreeBytesQuery = std::function<std::optional<qint64>()>;
    // Adds a generated prompt to the history, when the history store still exists.
    using RecentPromptSink = std::function<void(const QString &prompt)>;

    // freeBytes: bytes free on the temporary folder's volume, none when unknown.
    AppState(RecordingSessionFactory makeSession, RunServices services,
             FreeBytesQuery freeBytes = &TemporaryFiles::freeBytes, QObject *parent = nullptr);
    ~AppState() override;

    // Links set at launch; both are held weakly by whoever builds them.
    void setRecentPromptStore(RecentPromptSink addPrompt) { m_addRecentPrompt = std::move(addPrompt); }
    void setPermissions(RecordingPermissions permissions) { m_permissions = std::move(permissions); }
    // Defaults to the application's crash reporting.
    void setCrashReportSink(CrashReportSink sink) { m_crashReports = std::move(sink); }

    RecordingState state() const { return m_state; }
    double elapsedSeconds() const { return m_elapsedSeconds; }
    const QList<double> &audioLevels() const { return m_audioLevels; }
    const std::optional<SelectionRect> &activeSelection() const { return m_activeSelection; }
    // The finished movie of the current run (a local path; empty when none).
    const QString &lastRecordingURL() const { return m_lastRecordingURL; }
    const std::optional<ProcessedRecording> &processedRecording() const { return m_processedRecording; }
    const QString &processingStageLabel() const { return m_processingStageLabel; }
    bool isResultExpanded() const { return m_isResultExpanded; }
    const std::optional<QString> &generatedPrompt() const { return m_generatedPrompt; }
    bool resultHadNoNarration() const { return m_resultHadNoNarration; }
    const std::shared_ptr<RecordingSessionHandle> &recordingSession() const { return m_recordingSession; }
    const std::shared_ptr<ProcessingTask> &processingTask() const { return m_processingTask; }
    int failureRetryAttempts() const { return m_failureRetryAttempts; }

    bool isRecordingActive() const { return m_state.isRecordingActive(); }
    bool canRetry() const;
    std::optional<PillState> pillState() const;
    // "M:SS" of the whole seconds: 59.9 gives "0:59", 185 gives "3:05".
    QString elapsedDisplay() const { return Text::minutesSeconds(m_elapsedSeconds); }

    // The pill toggles it.
    void setIsResultExpanded(bool expanded);

    // Starts a recording from idle: selection absent records the whole main display; an empty
    // microphone id means the system default input.
    void startRecording(const std::optional<SelectionRect> &selection, const QString &microphoneDeviceId);
    // Ends an active recording, keeping its movie for processing.
    void stop();
    // Discards the active recording, or, when none is active, abandons the run.
    void cancel();
    // Discards everything of the current run and returns to idle.
    void dismiss();
    // One more attempt at transcription and generation after a retryable failure.
    void retry();
    // The permission monitoring's report during a recording.
    void handlePermissionRevoked(RecordingFailureReason reason);

signals:
    void stateChanged();
    void elapsedSecondsChanged();
    void audioLevelsChanged();
    void activeSelectionChanged();
    void lastRecordingURLChanged();
    void processedRecordingChanged();
    void processingStageLabelChanged();
    void isResultExpandedChanged();
    void generatedPromptChanged();
    void resultHadNoNarrationChanged();
    void recordingSessionChanged();
    void processingTaskChanged();
    void failureRetryAttemptsChanged();
    void isRecordingActiveChanged();
    void canRetryChanged();
    void pillStateChanged();
    void elapsedDisplayChanged();

private:
    using SessionPtr = std::shared_ptr<RecordingSessionHandle>;
    using TaskPtr = std::shared_ptr<ProcessingTask>;

    // Session callbacks, tied to the session (by its serial) that reports.
    void handleElapsed(quint64 serial, double seconds);
    void handleAudioLevel(quint64 serial, float level);
    void handleSessionFinished(quint64 serial, const RecordingSessionHandle::Outcome &outcome);
    static QCoro::Task<> awaitSessionStart(QPointer<AppState> self, SessionPtr session, quint64 serial);

    // Processing run.
    void beginProcessing(const QString &movieFile);
    void startTranscriptionStage(const ProcessedRecording &recording);
    static QCoro::Task<> runProcessingStage(QPointer<AppState> self, TaskPtr task, QString movieFile);
    static QCoro::Task<> runTranscriptionStage(QPointer<AppState> self, TaskPtr task, ProcessedRecording recording);
    // Whether a stage's result may still land: its task is the current one and the run is
    // still processing.
    bool isCurrentStage(const TaskPtr &task) const;
    void failTranscriptionStage(const TaskPtr &task, const RunError &error);

    // Lets the current session go: asks it to cancel (it acts only while running) and keeps it
    // until it reports, so that it deletes its movie.
    void releaseCurrentSession();
    void stopMonitoringFor(quint64 serial);
    // Cancel without an active recording, and dismiss.
    void abandonRun();
    // The resets shared by the session's failed and cancelled outcomes and the revocation.
    void clearLiveValues();
    RecordingFailureReason classify(const RunError &error) const;
    void capture(const RunError &error, const QString &stage, const char *label, RecordingFailureReason reason);
    void breadcrumb(BreadcrumbCategory category, BreadcrumbLevel level, const char *message);

    void setState(RecordingState state);
    void setElapsedSeconds(double seconds);
    void setAudioLevels(const QList<double> &levels);
    void setActiveSelection(const std::optional<SelectionRect> &selection);
    void setLastRecordingURL(const QString &file);
    // The processor's writes come through the setStageLabel it is given, which only the current
    // stage may use.
    void setProcessingStageLabel(const QString &label);
    void setProcessedRecording(const std::optional<ProcessedRecording> &recording);
    void setGeneratedPrompt(const std::optional<QString> &prompt);
    void setResultHadNoNarration(bool value);
    void setRecordingSession(SessionPtr session, quint64 serial);
    void setProcessingTask(TaskPtr task);
    void setFailureRetryAttempts(int attempts);
    void updateDerived();

    RecordingSessionFactory m_makeSession;
    RunServices m_services;
    FreeBytesQuery m_freeBytes;
    RecentPromptSink m_addRecentPrompt;
    RecordingPermissions m_permissions;
    CrashReportSink m_crashReports;

    RecordingState m_state = RecordingState::idle();
    double m_elapsedSeconds = 0;
    QList<double> m_audioLevels;
    std::optional<SelectionRect> m_activeSelection;
    QString m_lastRecordingURL;
    std::optional<ProcessedRecording> m_processedRecording;
    QString m_processingStageLabel = savingNarrationLabel;
    bool m_isResultExpanded = false;
    std::optional<QString> m_generatedPrompt;
    bool m_resultHadNoNarration = false;
    SessionPtr m_recordingSession;
    quint64 m_recordingSessionSerial = 0; // serial of m_recordingSession; 0 when none
    TaskPtr m_processingTask;
    int m_failureRetryAttempts = 0;

    quint64 m_lastSessionSerial = 0;
    quint64 m_monitoringSerial = 0; // the session the permission monitoring was started for
    // Sessions let go that may still report their outcome, by serial.
    QMap<quint64, SessionPtr> m_releasedSessions;

    // Last values of the derived properties, to notify only on a change.
    bool m_lastIsRecordingActive = false;
    bool m_lastCanRetry = false;
    std::optional<PillState> m_lastPillState;
    QString m_lastElapsedDisplay = Text::minutesSeconds(0);
};
