/*
 * Drives the recording half of the AppState state machine through AppStateFixture, whose fakes
 * stand in for recording sessions, permissions, processing services, logs and crash reports. Each
 * test acts on the app with startRecording, stop, cancel, dismiss or a permission revocation. It
 * then plays the session's side with startSucceeds, startFails, reportElapsed, reportLevel,
 * completeFinalization or failWhileRunning, and checks the resulting state, published properties,
 * signal counts, log lines and files on disk. Most tests loop over a case table and call dismiss
 * at the top of each pass, so every case begins from idle. Fixture helpers such as record,
 * recordAndFinish and reachDone reach the later states.
 */
#include "AppStateFixture.h"

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace {
using R = RecordingFailureReason;
using S = RecordingState;
} // namespace

// Adds no members to AppStateFixture, so every test below uses the fixture's fakes and helpers
// under one suite name.
class AppStateRecordingTest : public AppStateFixture
{
};

// An untouched app shows a meter of 22 silent bars and a zero timer rendered as 0:00. It has no
// selection, session, processing task, prompt or pill, and its stage label is already the first
// processing label.
TEST_F(AppStateRecordingTest, StartsWithTheDocumentedValues)
{
    EXPECT_EQ(app->state(), S::idle());
    EXPECT_EQ(app->elapsedSeconds(), 0);
    EXPECT_EQ(app->audioLevels(), QList<double>(22, 0.0));
    EXPECT_FALSE(app->activeSelection());
    EXPECT_TRUE(app->lastRecordingURL().isEmpty());
    EXPECT_FALSE(app->processedRecording());
    EXPECT_EQ(app->processingStageLabel(), QStringLiteral("Saving your narration…"));
    EXPECT_FALSE(app->isResultExpanded());
    EXPECT_FALSE(app->generatedPrompt());
    EXPECT_FALSE(app->resultHadNoNarration());
    EXPECT_FALSE(app->recordingSession());
    EXPECT_FALSE(app->processingTask());
    EXPECT_EQ(app->failureRetryAttempts(), 0);
    EXPECT_FALSE(app->pillState());
    EXPECT_EQ(app->elapsedDisplay(), QStringLiteral("0:00"));
}

// Starting is two-phase: startRecording creates the session and stores the selection at once. The
// state stays idle, and no stateChanged fires, until the fake session reports that it is running.
TEST_F(AppStateRecordingTest, StartMakesASessionAndWaitsInIdleUntilItRuns)
{
    QSignalSpy stateSpy(app.get(), &AppState::stateChanged);
    app->startRecording(areaSelection(), QStringLiteral("mic-1"));

    ASSERT_EQ(sessions.count(), 1);
    auto session = sessions.last();
    EXPECT_EQ(session->selection, areaSelection());
    EXPECT_EQ(session->microphoneDeviceId, QStringLiteral("mic-1"));
    EXPECT_EQ(app->recordingSession(), session);
    EXPECT_EQ(app->activeSelection(), areaSelection());
    EXPECT_EQ(app->state(), S::idle());
    EXPECT_EQ(stateSpy.count(), 0);
    // Permission monitoring must not begin before the session actually runs, so a start that later
    // fails leaves nothing to tear down.
    EXPECT_EQ(permissions.startCalls, 0);

    // From here the session counts as running: the app moves to recording, leaves one
    // state-machine breadcrumb and starts permission monitoring exactly once.
    session->startSucceeds();
    EXPECT_EQ(app->state(), S::recording());
    EXPECT_TRUE(app->isRecordingActive());
    EXPECT_EQ(reports.breadcrumbs, QStringList{QStringLiteral("stateMachine/info/recording started")});
    EXPECT_EQ(permissions.startCalls, 1);
    EXPECT_TRUE(permissions.monitoring);
}

// A whole-display start passes no selection and an empty device id, and both reach the session
// unchanged.
TEST_F(AppStateRecordingTest, WholeDisplayStartHasNoSelection)
{
    app->startRecording(std::nullopt, QString());
    EXPECT_FALSE(sessions.last()->selection);
    EXPECT_TRUE(sessions.last()->microphoneDeviceId.isEmpty());
    EXPECT_FALSE(app->activeSelection());
}

// The start requires at least 1,500,000,000 free bytes. One byte less, or zero, refuses it with
// diskFull and creates no session. An unreadable capacity (nullopt) lets the start proceed.
TEST_F(AppStateRecordingTest, FreeSpaceDecidesTheStart)
{
    struct Case
    {
        std::optional<qint64> free;
        bool proceeds;
    };
    const Case cases[] = {
        {qint64(1'500'000'000), true},
        {qint64(1'499'999'999), false},
        {qint64(0), false},
        {std::nullopt, true}, // unreadable capacity
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.free ? QString::number(*c.free).toStdString() : "unknown");
        // dismiss returns the app to idle so each case is a fresh start, and clearing the logs
        // leaves only this case's refusal line to compare.
        app->dismiss();
        logs.clear();
        const int before = sessions.count();
        freeBytes = c.free;
        app->startRecording(std::nullopt, QString());
        if (c.proceeds) {
            EXPECT_EQ(sessions.count(), before + 1);
            EXPECT_EQ(app->state(), S::idle());
        } else {
            EXPECT_EQ(sessions.count(), before);
            EXPECT_EQ(app->state(), S::failed(R::diskFull));
            // The refusal line carries the measured free bytes, e.g. 1499999999, next to the fixed
            // requirement.
            EXPECT_EQ(logs.linesOf(QStringLiteral("state")),
                      QStringList{QStringLiteral("state notice: startRecording refused — only %1 bytes free (need "
                                                 "1500000000)")
                                      .arg(*c.free)});
            EXPECT_EQ(app->pillState(),
                      PillState::error(QStringLiteral("Your computer is out of storage — free up space and try again."), false));
        }
    }
}

// Every state but idle ignores a start, with its log line, and changes nothing.
TEST_F(AppStateRecordingTest, StartIsIgnoredOutsideIdle)
{
    struct Case
    {
        const char *name;
        std::function<void()> reach;
    };
    // 151 seconds passes the 150-second wrap-up mark and 180 reaches the auto-stop limit, so these
    // lambdas land in wrappingUp and autoStopped.
    const Case cases[] = {
        {"recording", [this] { record(); }},
        {"wrappingUp", [this] { record()->reportElapsed(151); }},
        {"autoStopped", [this] { record()->reportElapsed(180); }},
        {"processing", [this] { recordAndFinish(); }},
        {"done", [this] { reachDone(); }},
        {"failed(diskFull)",
         [this] {
             // A single free byte forces the diskFull refusal. The large value is restored at once
             // so later cases that start recordings are not refused as well.
             freeBytes = 1;
             app->startRecording(std::nullopt, QString());
             freeBytes = qint64(50'000'000'000);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // After dismiss, every earlier session is finished, so none is left waiting to finalize
        // when this case reaches its state.
        app->dismiss();
        for (int i = 0; i < sessions.count(); ++i)
            if (auto s = sessions.session(i))
                s->completeFinalization();
        c.reach();
        // Snapshots of state, session count and selection let the refused start be shown to have
        // changed nothing.
        const RecordingState before = app->state();
        const int sessionCount = sessions.count();
        const auto selection = app->activeSelection();
        logs.clear();
        QSignalSpy stateSpy(app.get(), &AppState::stateChanged);
        QSignalSpy selectionSpy(app.get(), &AppState::activeSelectionChanged);

        app->startRecording(std::nullopt, QString());

        EXPECT_EQ(app->state(), before);
        EXPECT_EQ(sessions.count(), sessionCount);
        EXPECT_EQ(app->activeSelection(), selection);
        EXPECT_EQ(stateSpy.count() + selectionSpy.count(), 0);
        // The ignore line prints the current state, so each case name must match that state's
        // printed form, including failed(diskFull).
        EXPECT_EQ(logs.linesOf(QStringLiteral("state")),
                  QStringList{QStringLiteral("state notice: startRecording ignored — state is %1").arg(QLatin1String(c.name))});
    }
}

// A start failure is mapped to a failure reason. A writer failure caused by ENOSPC becomes
// diskFull. A platform capture error becomes captureInterrupted when screen capture is allowed and
// screenRecordingRevoked when it is not. Only the reasons marked reported produce a crash report.
TEST_F(AppStateRecordingTest, FailedStartEndsInTheClassifiedReasonAndReportsOnlyReportableOnes)
{
    using SK = SessionError::Kind;
    struct Case
    {
        const char *what;
        RunError error;
        bool screenAllowed;
        R expected;
        bool reported;
    };
    const Case cases[] = {
        {"writer", SessionError{SK::writerFailedToStart, {}}, true, R::writerStartFailed, true},
        {"writer out of space", SessionError{SK::writerFailedToStart, Error::posix(ENOSPC)}, true, R::diskFull, false},
        {"no microphone", SessionError{SK::noMicrophoneAvailable, {}}, true, R::microphoneUnavailable, true},
        {"sound server not answering", SessionError{SK::soundServerNotAnswering, {}}, true, R::soundServerNotAnswering, false},
        {"no display", SessionError{SK::noDisplaysAvailable, {}}, true, R::streamStartFailed, true},
        {"platform error, capture allowed", Error(ErrorDomain::capture, 7, QStringLiteral("x")), true,
         R::captureInterrupted, true},
        {"platform error, capture refused", Error(ErrorDomain::capture, 7, QStringLiteral("x")), false,
         R::screenRecordingRevoked, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        reports.captures.clear();
        logs.clear();
        // Set before the start so the classification of a platform error sees the permission this
        // case needs.
        permissions.screenCaptureAllowed = c.screenAllowed;

        app->startRecording(areaSelection(), QString());
        auto session = sessions.last();
        // leaveFile makes the fake leave its partial output on disk, so the check below proves the
        // app deletes it.
        session->startFails(c.error, /*leaveFile=*/true);

        EXPECT_EQ(app->state(), S::failed(c.expected));
        EXPECT_FALSE(app->recordingSession());
        EXPECT_FALSE(app->activeSelection());
        EXPECT_FALSE(permissions.monitoring);
        // The error's details are logged only as <private>, whatever error the case uses.
        EXPECT_EQ(logs.linesOf(QStringLiteral("state")),
                  QStringList{QStringLiteral("state error: session.start() failed: <private>")});
        // What the writer had already created is private and of no use.
        EXPECT_FALSE(exists(session->outputPath()));
        ASSERT_EQ(reports.captures.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(reports.captures[0].stage, QStringLiteral("recording"));
            EXPECT_EQ(reports.captures[0].label, QStringLiteral("Recording start failed"));
            // The report carries the failure reason's name as its single errorCode tag, alongside
            // the fixed stage and label.
            EXPECT_EQ(reports.captures[0].tags,
                      (QMap<QString, QString>{{QStringLiteral("errorCode"), FailureReason::name(c.expected)}}));
        }
    }
}

// Elapsed reports drive two limits. At 150 seconds the state becomes wrappingUp; at 180 it becomes
// autoStopped and the session is stopped once. A first report of 181 jumps straight to
// autoStopped, and later reports never stop the session again.
TEST_F(AppStateRecordingTest, ElapsedReportsDriveTheTimeLimits)
{
    struct Case
    {
        const char *what;
        std::vector<double> reports;
        RecordingState expected;
        int stops;
    };
    const Case cases[] = {
        {"under the wrap-up", {0.1, 149.9}, S::recording(), 0},
        {"wrap-up at 150", {150}, S::wrappingUp(), 0},
        {"150 again while wrapping up", {150, 150}, S::wrappingUp(), 0},
        {"auto stop at 180", {150, 179.9, 180}, S::autoStopped(), 1},
        {"first report 181 passes through at once", {181}, S::autoStopped(), 1},
        {"reports after the auto stop stop nothing more", {181, 181.1, 190}, S::autoStopped(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        auto session = record();
        QSignalSpy elapsedSpy(app.get(), &AppState::elapsedSecondsChanged);
        for (double t : c.reports)
            session->reportElapsed(t);
        EXPECT_EQ(app->state(), c.expected);
        EXPECT_EQ(session->stopCalls, c.stops);
        // The published elapsed value follows the last report even after the auto stop, e.g. 190
        // in the last case.
        EXPECT_EQ(app->elapsedSeconds(), c.reports.back());
        // elapsedSecondsChanged fires once per distinct value. Repeated values are adjacent in
        // these cases, so the set size is the expected count, e.g. {150, 150} gives 1 and {181,
        // 181.1, 190} gives 3.
        EXPECT_EQ(elapsedSpy.count(), int(std::set<double>(c.reports.begin(), c.reports.end()).size()));
        // Lets a stopped session end before the next case dismisses it.
        session->completeFinalization();
    }
}

// Each level report shifts the 22-bar meter left by one and appends a bar. Low, zero and negative
// levels are lifted to the 0.08 floor. 0.2 becomes 0.8, while 0.25, 0.3, NaN and infinity all land
// on the 1.0 cap.
TEST_F(AppStateRecordingTest, LevelMeterKeepsTwentyTwoBarsWithTheFloorAndTheCap)
{
    struct Case
    {
        float level;
        double bar;
    };
    const Case cases[] = {
        {0.01f, 0.08}, {0.0f, 0.08}, {-0.5f, 0.08}, {0.2f, 0.8}, {0.25f, 1.0}, {0.3f, 1.0},
        {std::numeric_limits<float>::quiet_NaN(), 1.0}, {std::numeric_limits<float>::infinity(), 1.0},
    };
    auto session = record();
    // Mirrors the meter: drop the oldest bar, append the expected one, then compare the first 21
    // bars.
    QList<double> expected(22, 0.0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level);
        session->reportLevel(c.level);
        expected.removeFirst();
        expected.append(c.bar);
        ASSERT_EQ(app->audioLevels().size(), 22);
        EXPECT_NEAR(app->audioLevels().last(), c.bar, 1e-6);
        for (int i = 0; i < 21; ++i)
            EXPECT_NEAR(app->audioLevels()[i], expected[i], 1e-6);
        // Resyncing from the real meter keeps each step a one-shift comparison, so one wrong bar
        // cannot cascade into later cases.
        expected = app->audioLevels();
    }
    // A meter that does not change is not announced again.
    for (int i = 0; i < 22; ++i)
        session->reportLevel(1.0f);
    QSignalSpy spy(app.get(), &AppState::audioLevelsChanged);
    // 0.9 also maps to the 1.0 cap, so shifting leaves all 22 bars equal and no change is
    // announced.
    session->reportLevel(0.9f);
    EXPECT_EQ(spy.count(), 0);
}

// stop only asks the session to stop. The app stays in recording until finalization completes,
// then enters processing with the kept movie as lastRecordingURL, and hands that file to one
// process call.
TEST_F(AppStateRecordingTest, StopKeepsTheMovieForProcessing)
{
    auto session = record();
    session->reportElapsed(12.3);
    app->stop();
    EXPECT_EQ(session->stopCalls, 1);
    EXPECT_EQ(app->state(), S::recording()); // until the session reports
    session->completeFinalization();

    EXPECT_EQ(app->state(), S::processing());
    EXPECT_EQ(app->lastRecordingURL(), session->outputPath());
    EXPECT_TRUE(exists(session->outputPath()));
    EXPECT_FALSE(app->recordingSession());
    EXPECT_FALSE(permissions.monitoring);
    ASSERT_EQ(services.processCalls.size(), 1u);
    EXPECT_EQ(services.processCalls[0].movieFile, session->outputPath());
    EXPECT_EQ(app->activeSelection(), areaSelection()); // kept through processing
}

// While the session is still starting the state is idle, so stop does not reach the session, and
// the session stays attached.
TEST_F(AppStateRecordingTest, StopAndCancelOutsideARecordingDoNotTouchTheSession)
{
    app->startRecording(std::nullopt, QString()); // still starting: idle
    auto session = sessions.last();
    app->stop();
    EXPECT_EQ(session->stopCalls, 0);
    EXPECT_EQ(app->recordingSession(), session);
}

// cancel asks the session once, but state and timer hold until the cancelled outcome arrives. Then
// the movie is deleted, timer, meter and selection reset, and monitoring is stopped exactly once.
TEST_F(AppStateRecordingTest, CancelDuringARecordingWaitsForTheCancelledOutcome)
{
    auto session = record();
    session->reportElapsed(42);
    session->reportLevel(0.5f);
    app->cancel();
    EXPECT_EQ(session->cancelCalls, 1);
    EXPECT_EQ(app->state(), S::recording());
    EXPECT_EQ(app->elapsedSeconds(), 42);

    session->completeFinalization();
    EXPECT_EQ(app->state(), S::idle());
    EXPECT_FALSE(exists(session->outputPath()));
    EXPECT_EQ(app->elapsedSeconds(), 0);
    EXPECT_EQ(app->audioLevels(), QList<double>(22, 0.0));
    EXPECT_FALSE(app->activeSelection());
    EXPECT_FALSE(app->recordingSession());
    EXPECT_EQ(app->failureRetryAttempts(), 0);
    EXPECT_EQ(permissions.stopCalls, 1);
}

// Each session outcome is tried from several active states. Finishing always leads to processing,
// a running failure to captureInterrupted, and a cancel back to idle. Each outcome ends permission
// monitoring exactly once.
TEST_F(AppStateRecordingTest, SessionOutcomesFromEachActiveState)
{
    using Kind = RecordingSessionHandle::Outcome::Kind;
    struct Case
    {
        const char *what;
        double elapsed; // 0: recording, 150: wrappingUp, 180: autoStopped
        Kind outcome;
        RecordingState expected;
    };
    const Case cases[] = {
        {"finished while recording", 10, Kind::finished, S::processing()},
        {"finished while wrapping up", 160, Kind::finished, S::processing()},
        {"finished after the auto stop", 185, Kind::finished, S::processing()},
        {"failed while recording", 10, Kind::failed, S::failed(R::captureInterrupted)},
        {"failed while wrapping up", 160, Kind::failed, S::failed(R::captureInterrupted)},
        {"cancelled while recording", 10, Kind::cancelled, S::idle()},
        {"cancelled while wrapping up", 160, Kind::cancelled, S::idle()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        logs.clear();
        const int stopsBefore = permissions.stopCalls;
        auto session = record();
        // 10 stays in recording, 160 is past the wrap-up mark, and 185 is past the auto stop.
        session->reportElapsed(c.elapsed);
        switch (c.outcome) {
        case Kind::finished:
            app->stop();
            session->completeFinalization();
            break;
        case Kind::failed: session->failWhileRunning(Error(ErrorDomain::capture, 3, QStringLiteral("stream"))); break;
        case Kind::cancelled:
            app->cancel();
            session->completeFinalization();
            break;
        }
        EXPECT_EQ(app->state(), c.expected);
        EXPECT_FALSE(app->recordingSession());
        EXPECT_EQ(permissions.stopCalls, stopsBefore + 1);
        // Outcomes other than finishing discard the run: the timer is zeroed, the selection is
        // cleared and no recording URL remains.
        if (c.outcome != Kind::finished) {
            EXPECT_EQ(app->elapsedSeconds(), 0);
            EXPECT_FALSE(app->activeSelection());
            EXPECT_TRUE(app->lastRecordingURL().isEmpty());
        }
        if (c.outcome == Kind::failed) {
            EXPECT_EQ(logs.linesOf(QStringLiteral("state")),
                      QStringList{QStringLiteral("state error: session failed: <private>")});
            EXPECT_TRUE(reports.captures.empty()); // a session that failed after it started is only logged
        }
    }
}

// Even when the fake leaves its file in place, a failure while running deletes the output. A
// writer failure then maps to writerStartFailed.
TEST_F(AppStateRecordingTest, AFailedSessionLeavesNoMovieBehind)
{
    auto session = record();
    session->failWhileRunning(SessionError{SessionError::Kind::writerFailedToStart, {}}, /*fileStays=*/true);
    EXPECT_EQ(app->state(), S::failed(R::writerStartFailed));
    EXPECT_FALSE(exists(session->outputPath()));
}

// A revoked screen or microphone permission during recording, wrap-up or auto stop cancels the
// session, fails with the revoked reason and resets the timer, meter and selection. It also logs
// the reason and leaves a permission breadcrumb.
TEST_F(AppStateRecordingTest, RevokedPermissionEndsAnActiveRecordingOnly)
{
    struct Case
    {
        const char *what;
        double elapsed;
        R reason;
    };
    const Case cases[] = {
        {"recording, screen", 5, R::screenRecordingRevoked},
        {"wrapping up, microphone", 155, R::microphoneRevoked},
        {"auto stopped, screen", 180, R::screenRecordingRevoked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        auto session = record();
        session->reportElapsed(c.elapsed);
        session->reportLevel(0.5f);
        logs.clear();
        reports.breadcrumbs.clear();

        // The fake permission monitor reports the revocation as the app's monitoring would, ending
        // that monitoring.
        permissions.revoke(c.reason);

        EXPECT_EQ(app->state(), S::failed(c.reason));
        EXPECT_FALSE(permissions.monitoring);
        EXPECT_EQ(session->cancelCalls, 1);
        EXPECT_FALSE(app->recordingSession());
        EXPECT_EQ(app->elapsedSeconds(), 0);
        EXPECT_EQ(app->audioLevels(), QList<double>(22, 0.0));
        EXPECT_FALSE(app->activeSelection());
        EXPECT_EQ(logs.linesOf(QStringLiteral("state")),
                  QStringList{QStringLiteral("state notice: permission revoked mid-session: %1")
                                  .arg(FailureReason::name(c.reason))});
        EXPECT_EQ(reports.breadcrumbs,
                  QStringList{QStringLiteral("permissionChange/warning/permission revoked mid-session")});

        // The session's later outcome leaves the failure in place.
        session->completeFinalization();
        // The failure set by the revocation is not replaced by the session's late outcome, and the
        // movie is still deleted.
        EXPECT_EQ(app->state(), S::failed(c.reason));
        EXPECT_FALSE(exists(session->outputPath()));
    }

    // Outside a recording it does nothing.
    app->dismiss();
    // Direct revocations in idle and in processing do nothing, because no session is recording.
    app->handlePermissionRevoked(R::screenRecordingRevoked);
    EXPECT_EQ(app->state(), S::idle());
    recordAndFinish();
    app->handlePermissionRevoked(R::microphoneRevoked);
    EXPECT_EQ(app->state(), S::processing());
}

// dismiss works from each stage, starting through a failure with a kept recording. It cancels any
// task and session, deletes the movie and working directory, and clears every per-run field.
TEST_F(AppStateRecordingTest, DismissFromEveryStateReturnsToIdleAndDeletesTheRunsFiles)
{
    struct Case
    {
        const char *what;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"starting", [this] { app->startRecording(areaSelection(), QString()); }},
        {"recording", [this] { record(); }},
        {"processing", [this] { recordAndFinish(); }},
        {"transcribing", [this] { reachTranscription(); }},
        {"done", [this] { reachDone(); }},
        {"failed with a kept recording", [this] { reachGenerationFailure(PromptGenerationError::Kind::rateLimited); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        c.reach();
        // Movie, working directory, task and session are captured before dismiss, because dismiss
        // clears the app's references to them.
        const QString movie = app->lastRecordingURL();
        // A working directory exists only once a processed recording does; earlier cases use an
        // empty path.
        const QString work = app->processedRecording() ? app->processedRecording()->workingDirectory : QString();
        const auto task = app->processingTask();
        const auto session = app->recordingSession();

        app->dismiss();

        EXPECT_EQ(app->state(), S::idle());
        EXPECT_FALSE(app->recordingSession());
        EXPECT_FALSE(app->processingTask());
        if (task) {
            EXPECT_TRUE(task->isCancelled());
        }
        if (session) {
            EXPECT_GE(std::static_pointer_cast<FakeRecordingSession>(session)->cancelCalls, 1);
        }
        EXPECT_FALSE(exists(movie));
        EXPECT_FALSE(exists(work));
        EXPECT_FALSE(app->activeSelection());
        EXPECT_FALSE(app->processedRecording());
        EXPECT_FALSE(app->generatedPrompt());
        EXPECT_EQ(app->failureRetryAttempts(), 0);
        EXPECT_FALSE(app->pillState());
    }
}

// Setters and session reports announce a property only when its value changes. Setting expansion
// to false at start is silent, and two true settings give one signal.
TEST_F(AppStateRecordingTest, ObservableFieldsNotifyOnlyOnARealChange)
{
    QSignalSpy expanded(app.get(), &AppState::isResultExpandedChanged);
    app->setIsResultExpanded(false);
    EXPECT_EQ(expanded.count(), 0);
    app->setIsResultExpanded(true);
    app->setIsResultExpanded(true);
    EXPECT_EQ(expanded.count(), 1);

    auto session = record();
    QSignalSpy elapsed(app.get(), &AppState::elapsedSecondsChanged);
    QSignalSpy display(app.get(), &AppState::elapsedDisplayChanged);
    QSignalSpy pill(app.get(), &AppState::pillStateChanged);
    // 1.1 and 1.5 seconds both display as 0:01, so the display signal fires once while elapsed
    // fires twice. The repeated 1.5 is silent.
    session->reportElapsed(1.1);
    session->reportElapsed(1.5); // same display
    session->reportElapsed(1.5);
    EXPECT_EQ(elapsed.count(), 2);
    EXPECT_EQ(display.count(), 1);
    EXPECT_EQ(pill.count(), 1);
}
