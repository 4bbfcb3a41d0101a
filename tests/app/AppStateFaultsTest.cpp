/*
 * Drives the application state through its fixture to check that a run that was dismissed,
 * cancelled, revoked, replaced or destroyed cannot change a newer run. It also checks that a
 * released session lives until its movie is deleted, and that crash reports and logs lose paths,
 * keys and bodies but keep kinds, codes and statuses.
 */
#include "AppStateFixture.h"
#include "app/RunErrorText.h"
#include "support/Listed.h"

namespace {
using R = RecordingFailureReason;
using S = RecordingState;
} // namespace

// A run's late reports never reach a newer run, and no private recording is left behind.
class AppStateFaultsTest : public AppStateFixture
{
};

TEST_F(AppStateFaultsTest, LateOutcomeOfAReleasedSessionLeavesTheNewRunAlone)
{
    using Kind = RecordingSessionHandle::Outcome::Kind;
    // Each case lets the first session go by revocation or by dismissal, then has it report one
    // kind of outcome late.
    struct Case
    {
        const char *what;
        bool revoked; // else dismissed while recording
        Kind kind;
    };
    const Case cases[] = {
        {"revoked, then dismissed: cancelled later", true, Kind::cancelled},
        {"revoked while finishing: finished later", true, Kind::finished},
        {"revoked while finishing: writer failure later", true, Kind::failed},
        {"dismissed: cancelled later", false, Kind::cancelled},
        {"dismissed while finishing: finished later", false, Kind::finished},
        {"dismissed while finishing: writer failure later", false, Kind::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Dismissing returns to idle so each case starts afresh. The cleared list lets the final
        // check see only processing that the late outcome asks for.
        app->dismiss();
        services.processCalls.clear();
        // The first recording is let go before its session has reported.
        auto first = record();
        if (c.kind != Kind::cancelled)
            app->stop(); // already finishing: cancel no longer acts, it will report its movie or a failure
        if (c.revoked) {
            permissions.revoke(R::microphoneRevoked);
            EXPECT_EQ(app->state(), S::failed(R::microphoneRevoked));
        }
        // Dismissing the failed or still-recording run is what lets the first session go.
        app->dismiss();

        // The user records again.
        auto second = record();
        // The 3 seconds are what the checks below expect to outlast the first session's late
        // reports.
        second->reportElapsed(3);
        ASSERT_TRUE(permissions.monitoring);
        // Counted so the checks can tell whether the late outcome stopped the permission
        // monitoring the second run relies on.
        const int stopsBefore = permissions.stopCalls;

        if (c.kind == Kind::failed)
            first->finalizationFails(Error(ErrorDomain::capture, 1));
        else
            first->completeFinalization();
        // Exactly one report proves the late outcome really arrived, so the checks after it are
        // not vacuous.
        ASSERT_EQ(first->outcomesReported, 1);

        EXPECT_EQ(app->state(), S::recording());
        EXPECT_EQ(app->recordingSession(), second);
        EXPECT_EQ(app->elapsedSeconds(), 3);
        EXPECT_TRUE(permissions.monitoring);
        EXPECT_EQ(permissions.stopCalls, stopsBefore);
        EXPECT_TRUE(services.processCalls.empty());
        EXPECT_FALSE(exists(first->outputPath()));

        // Nor do its late elapsed and level reports.
        first->reportElapsed(179);
        first->reportLevel(1.0f);
        EXPECT_EQ(app->elapsedSeconds(), 3);
        // The list still holds 22 zero levels, so the late level of 1.0 did not land.
        EXPECT_EQ(app->audioLevels(), QList<double>(22, 0.0));

        // The new run goes on as usual, and a revocation still reaches it.
        permissions.revoke(R::screenRecordingRevoked);
        EXPECT_EQ(app->state(), S::failed(R::screenRecordingRevoked));
        second->completeFinalization();
    }
}

TEST_F(AppStateFaultsTest, AReleasedSessionIsKeptUntilItHasFinishedAndItsMovieIsDeleted)
{
    // Stopped (finishing), then dismissed before the movie was finished: cancel no longer acts,
    // so the session will still report its finished movie.
    auto session = record();
    const QString movie = session->outputPath();
    const std::weak_ptr<FakeRecordingSession> weak = session;
    app->stop();
    app->dismiss();
    // Once the test's reference is dropped, only what the application keeps can hold the session
    // alive.
    session.reset();
    // Posted events run first, so a release queued by the dismissal would already have taken
    // effect.
    drainPostedEvents();

    EXPECT_EQ(app->state(), S::idle());
    ASSERT_FALSE(weak.expired()); // still alive, so it can finish its file
    weak.lock()->completeFinalization();

    // A finished movie of a dismissed run is deleted on arrival and never processed.
    EXPECT_FALSE(exists(movie));
    EXPECT_EQ(app->state(), S::idle());
    EXPECT_TRUE(services.processCalls.empty());
    // Draining again before checking expiry lets a posted release take place.
    drainPostedEvents();
    EXPECT_TRUE(weak.expired()); // let go once it has reported
}

TEST_F(AppStateFaultsTest, ARevokedRecordingsSessionStaysUntilItDeletedItsMovie)
{
    auto session = record();
    const std::weak_ptr<FakeRecordingSession> weak = session;
    // Revoking permission while recording stops the run and sends the session into finishing, as
    // the check below confirms.
    permissions.revoke(R::screenRecordingRevoked);
    session.reset();
    drainPostedEvents();
    ASSERT_FALSE(weak.expired());
    EXPECT_EQ(weak.lock()->lifecycle, FakeRecordingSession::Lifecycle::finishing);
    // After the session finishes and posted events run, nothing holds it any more.
    weak.lock()->completeFinalization();
    drainPostedEvents();
    EXPECT_TRUE(weak.expired());
}

TEST_F(AppStateFaultsTest, ASessionWhoseStartReturnsAfterItWasReplacedIsCancelled)
{
    struct Case
    {
        const char *what;
        std::function<void()> letGo;
    };
    // Three ways the run that asked for the start is let go before the start has answered.
    const Case cases[] = {
        {"dismissed while starting", [this] { app->dismiss(); }},
        {"cancelled while starting", [this] { app->cancel(); }},
        {"replaced by a second start", [this] { app->startRecording(std::nullopt, QString()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        reports.breadcrumbs.clear();
        // Counted so the check below can tell that the stale start began no permission monitoring.
        const int monitorStarts = permissions.startCalls;
        app->startRecording(areaSelection(), QString());
        auto first = sessions.last();
        c.letGo();
        const auto current = app->recordingSession();
        const RecordingState state = app->state();

        // The start answers only now, after its run is gone, so the session must be cancelled at
        // once.
        first->startSucceeds();
        // At least once, as the let-go step may already have cancelled it too.
        EXPECT_EQ(first->cancelCalls >= 1, true);
        EXPECT_EQ(first->lifecycle, FakeRecordingSession::Lifecycle::finishing);
        EXPECT_EQ(app->state(), state);
        EXPECT_EQ(app->recordingSession(), current);
        EXPECT_EQ(permissions.startCalls, monitorStarts);
        EXPECT_TRUE(reports.breadcrumbs.isEmpty());

        // Once the cancelled session finishes, its movie is deleted and the newer state is still
        // untouched.
        first->completeFinalization();
        EXPECT_FALSE(exists(first->outputPath()));
        EXPECT_EQ(app->state(), state);
        EXPECT_EQ(app->recordingSession(), current);
    }
}

TEST_F(AppStateFaultsTest, AStartThatFailsAfterItWasReplacedChangesNothingAndLeavesNoFile)
{
    app->startRecording(areaSelection(), QString());
    auto first = sessions.last();
    // The second start replaces the first before either has answered.
    app->startRecording(std::nullopt, QString());
    auto second = sessions.last();

    // The stale session fails and leaves its output file behind, which the application must
    // delete.
    first->startFails(SessionError{SessionError::Kind::writerFailedToStart, {}}, /*leaveFile=*/true);
    // Idle while the second start is pending, because the stale failure leaves no failed state
    // behind.
    EXPECT_EQ(app->state(), S::idle());
    EXPECT_EQ(app->recordingSession(), second);
    EXPECT_FALSE(exists(first->outputPath()));
    EXPECT_TRUE(reports.captures.empty());

    second->startSucceeds();
    EXPECT_EQ(app->state(), S::recording());
}

TEST_F(AppStateFaultsTest, AStageOfAnAbandonedRunNeverDeliversIntoANewerRun)
{
    // Run A is cancelled while transcribing; run B gets to the same stage.
    const ProcessedRecording a = reachTranscription();
    // A's transcription call is kept so its reply can be delivered after B has reached the same
    // stage.
    auto &aTranscribe = Listed::last(services.transcribeCalls);
    app->cancel();
    const ProcessedRecording b = reachTranscription();
    ASSERT_EQ(app->state(), S::processing());

    // A's transcript arrives now: it is dropped, B's stage is not touched.
    aTranscribe.reply->resolve(transcript(QStringLiteral("from the abandoned run")));
    // No generation call means A's transcript did not move B's pipeline on.
    EXPECT_EQ(services.generateCalls.size(), 0u);
    EXPECT_EQ(app->processingStageLabel(), AppState::transcribingLabel);

    // B completes normally.
    Listed::last(services.transcribeCalls).reply->resolve(transcript());
    Listed::last(services.generateCalls).reply->resolve(prompt(QStringLiteral("B")));
    EXPECT_EQ(app->generatedPrompt(), QStringLiteral("B"));
    EXPECT_EQ(history, QStringList{QStringLiteral("B")});
}

TEST_F(AppStateFaultsTest, AnAbandonedGenerationOrFailureNeverLandsInANewerRun)
{
    struct Case
    {
        const char *what;
        bool success;
    };
    // One case delivers a late prompt, the other a late server error with status 500.
    for (const Case c : {Case{"late prompt", true}, Case{"late failure", false}}) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        history.clear();
        reports.captures.clear();
        reachGeneration();
        auto &aGenerate = Listed::last(services.generateCalls);
        // Dismissing run A leaves its generation call pending while run B reaches generation too.
        app->dismiss();
        reachGeneration();

        if (c.success)
            aGenerate.reply->resolve(prompt(QStringLiteral("A")));
        else
            aGenerate.reply->resolve(fail(PromptGenerationError{PromptGenerationError::Kind::server, {}, 500, {}}));
        // Either answer from A is dropped whole, so B waits for its own generation.
        EXPECT_EQ(app->state(), S::processing());
        EXPECT_FALSE(app->generatedPrompt());
        EXPECT_TRUE(history.isEmpty());
        EXPECT_TRUE(reports.captures.empty());
    }
}

TEST_F(AppStateFaultsTest, AnAbandonedProcessorNeitherLabelsNorFeedsANewerRun)
{
    recordAndFinish();
    // A's processing call is copied out so its label and reply can be used after B has started.
    auto aProcess = Listed::last(services.processCalls);
    app->cancel();
    recordAndFinish();
    const QString bMovie = app->lastRecordingURL();

    aProcess.setStageLabel(QStringLiteral("Wrapping up…"));
    EXPECT_EQ(app->processingStageLabel(), AppState::savingNarrationLabel);

    const ProcessedRecording late = makeRecording();
    // A's late processed recording has its working directory deleted and is neither kept nor
    // transcribed, while B's movie stays.
    aProcess.reply->resolve(late);
    EXPECT_FALSE(exists(late.workingDirectory));
    EXPECT_FALSE(app->processedRecording());
    EXPECT_EQ(app->lastRecordingURL(), bMovie);
    EXPECT_TRUE(exists(bMovie));
    EXPECT_TRUE(services.transcribeCalls.empty());

    aProcess.reply = nullptr;
}

TEST_F(AppStateFaultsTest, AnAbandonedRetryDoesNotOverrideTheNextAttempt)
{
    // Run A fails generation as rate-limited and is retried, and its retry's transcription call is
    // kept; A is then dismissed and run B goes the same way.
    reachGenerationFailure(PromptGenerationError::Kind::rateLimited);
    app->retry();
    auto &firstRetry = Listed::last(services.transcribeCalls);
    app->dismiss();
    reachGenerationFailure(PromptGenerationError::Kind::rateLimited);
    app->retry();

    // A's retry now fails with an auth error, status 401, yet B stays processing and still counts
    // one retry attempt.
    firstRetry.reply->resolve(fail(TranscriptionError{TranscriptionError::Kind::auth, {}, 401, {}}));
    EXPECT_EQ(app->state(), S::processing());
    EXPECT_EQ(app->failureRetryAttempts(), 1);
}

TEST_F(AppStateFaultsTest, StagesOfAnApplicationStateThatIsGoneCleanUpAndChangeNothing)
{
    recordAndFinish();
    auto process = Listed::last(services.processCalls);
    // The application state is destroyed while processing is pending, and the late reply must
    // still delete its working directory.
    app.reset();
    const ProcessedRecording late = makeRecording();
    process.reply->resolve(late);
    EXPECT_FALSE(exists(late.workingDirectory));
}

TEST_F(AppStateFaultsTest, CrashReportsCarryNeitherDetailsNorResponseBodies)
{
    // A key-shaped value, a server body quoting it and a POSIX error naming a home path feed every
    // failure below, so the checks can look for each of them.
    const QString key = QStringLiteral("sk-proj-abcdefghijklmnopqrstuvwxyz0123456789");
    const QString body = QStringLiteral(R"({"error":{"message":"Incorrect API key provided: %1"}})").arg(key);
    const Error pathError = Error::posix(EIO, QStringLiteral("/home/alice/.cache/Lumko/tmp/lumko-work-1/audio.m4a"));

    struct Case
    {
        const char *what;
        std::function<void()> fail;
    };
    const Case cases[] = {
        {"transcription server error with a body",
         [&] {
             reachTranscription();
             Listed::last(services.transcribeCalls).reply->resolve(
                 fail(TranscriptionError{TranscriptionError::Kind::server, pathError, 500, body}));
         }},
        {"generation empty content",
         [&] {
             reachGeneration();
             Listed::last(services.generateCalls).reply->resolve(
                 fail(PromptGenerationError{PromptGenerationError::Kind::server, pathError, 502, body}));
         }},
        {"processing failure with a path",
         [&] {
             recordAndFinish();
             Listed::last(services.processCalls).reply->resolve(
                 fail(ProcessingError{ProcessingError::Kind::audioExportFailed, pathError.wrapped(ErrorDomain::ffmpeg, -5, key), 0}));
         }},
        {"session start with a path",
         [&] {
             app->startRecording(std::nullopt, QString());
             sessions.last()->startFails(SessionError{SessionError::Kind::writerFailedToStart, pathError});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        reports.captures.clear();
        logs.clear();
        c.fail();
        ASSERT_EQ(reports.captures.size(), 1u);
        // The crash report's error is described as text, and none of the planted strings may
        // appear in it.
        const QString sent = RunErrorText::describe(reports.captures[0].error);
        EXPECT_FALSE(sent.contains(QStringLiteral("sk-"))) << sent.toStdString();
        EXPECT_FALSE(sent.contains(QStringLiteral("/home/"))) << sent.toStdString();
        EXPECT_FALSE(sent.contains(QStringLiteral("Incorrect"))) << sent.toStdString();
        for (const QString &value : reports.captures[0].tags)
            EXPECT_FALSE(value.contains(QStringLiteral("sk-")));
        // Logs carry the error only as a private value.
        for (const QString &line : logs.lines()) {
            EXPECT_FALSE(line.contains(QStringLiteral("sk-"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("/home/"))) << line.toStdString();
        }
    }
}

// A short body is quoted whole at the end. A 50 MiB body yields text under 1000 characters that
// names how many characters were left out: the body's size minus maxBodyExcerpt.
TEST(RunErrorTextTest, DescriptionCarriesAShortExcerptOfALongErrorBody)
{
    const QString shortBody = QStringLiteral(R"({"error":{"message":"bad"}})");
    EXPECT_TRUE(RunErrorText::describe(TranscriptionError{TranscriptionError::Kind::server, {}, 400, shortBody})
                    .endsWith(QStringLiteral("body: ") + shortBody));

    const QString huge = QString(50 * 1024 * 1024, QLatin1Char('x'));
    const QString text = RunErrorText::describe(PromptGenerationError{PromptGenerationError::Kind::server, {}, 502, huge});
    EXPECT_LT(text.size(), 1000);
    EXPECT_TRUE(text.contains(QStringLiteral("status 502")));
    EXPECT_TRUE(text.contains(QStringLiteral("(%1 more characters)").arg(huge.size() - RunErrorText::maxBodyExcerpt)));
}

TEST(RunErrorTextTest, CrashReportCopyKeepsKindsCodesAndStatusesOnly)
{
    // A two-level chain: an ffmpeg error with code -28 wrapping ENOSPC, each with a detail naming
    // a home path.
    const Error chain = Error::posix(ENOSPC, QStringLiteral("/home/alice/movie.mov"))
                            .wrapped(ErrorDomain::ffmpeg, -28, QStringLiteral("write /home/alice/movie.mov"));
    const RunError scrubbed = RunErrorText::forCrashReport(
        TranscriptionError{TranscriptionError::Kind::server, chain, 503, QStringLiteral("body")});
    // The scrubbed copy keeps the kind, the status, and each domain and code down the chain, but
    // drops the body and every detail.
    const auto &e = std::get<TranscriptionError>(scrubbed);
    EXPECT_EQ(e.kind, TranscriptionError::Kind::server);
    EXPECT_EQ(e.status, 503);
    EXPECT_FALSE(e.body);
    ASSERT_TRUE(e.underlying);
    EXPECT_EQ(e.underlying->domain(), ErrorDomain::ffmpeg);
    EXPECT_EQ(e.underlying->code(), -28);
    EXPECT_TRUE(e.underlying->detail().isEmpty());
    ASSERT_TRUE(e.underlying->underlying());
    EXPECT_EQ(e.underlying->underlying()->code(), ENOSPC);
    EXPECT_TRUE(e.underlying->underlying()->detail().isEmpty());
}
