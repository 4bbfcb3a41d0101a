/*
 * Drives AppState through the processing, transcription and prompt-generation stages with the
 * fixture's fake services, and checks states, pill states, labels, logs, breadcrumbs, crash
 * reports and file cleanup. Table-driven tests restart each case with dismiss, clear the recorders
 * they inspect, drive to the stage under test, then resolve that stage's newest call with a result
 * or an error. The cases pin down how each error kind maps to a failure reason, which reasons are
 * reported or retryable, how retries reuse the processed recording, and that after cancel or
 * dismiss late replies change nothing.
 */
#include "AppStateFixture.h"
#include "platform/KeyStore.h"
#include "platform/SecretStore.h"
#include "support/Listed.h"

#include <QSignalSpy>

#include <functional>

namespace {
using R = RecordingFailureReason;
using S = RecordingState;
using TK = TranscriptionError::Kind;
using PK = PromptGenerationError::Kind;

// Builds a transcription error in field order kind, underlying error, status, body; the defaults
// leave everything but the kind empty or zero, so the case tables stay short.
TranscriptionError transcriptionError(TK kind, std::optional<Error> underlying = {}, int status = 0,
                                      std::optional<QString> body = {})
{
    return {kind, std::move(underlying), status, std::move(body)};
}

// The same shape for prompt-generation errors.
PromptGenerationError generationError(PK kind, std::optional<Error> underlying = {}, int status = 0,
                                      std::optional<QString> body = {})
{
    return {kind, std::move(underlying), status, std::move(body)};
}
} // namespace

class AppStateProcessingTest : public AppStateFixture
{
};

TEST_F(AppStateProcessingTest, ARunGoesThroughItsStagesToTheResult)
{
    // The label starts as the first one, so the processing stage's own is not announced.
    QStringList labels{AppState::savingNarrationLabel};
    // Appends the current label on every change, so the list ends with one entry per label change,
    // in order.
    QObject::connect(app.get(), &AppState::processingStageLabelChanged, app.get(),
            [&] { labels << app->processingStageLabel(); });
    auto session = recordAndFinish();
    const QString movie = session->outputPath();
    EXPECT_EQ(app->state(), S::processing());
    // Right after finishing, the pill shows the saving label before the processor reports any
    // step.
    EXPECT_EQ(app->pillState(), PillState::processing(QStringLiteral("Saving your narration…")));
    const auto processingTask = app->processingTask();
    ASSERT_TRUE(processingTask);

    // The processor reports its own steps through the label.
    Listed::first(services.processCalls).setStageLabel(QStringLiteral("Capturing key moments…"));
    // The last label the processor sets is the one the pill shows.
    Listed::first(services.processCalls).setStageLabel(QStringLiteral("Wrapping up…"));
    EXPECT_EQ(app->pillState(), PillState::processing(QStringLiteral("Wrapping up…")));

    const ProcessedRecording recording = makeRecording(90);
    Listed::first(services.processCalls).reply->resolve(recording);
    EXPECT_EQ(app->processedRecording(), recording);
    // Once processing succeeds, the movie is deleted and the last recording URL is cleared; the
    // processed recording takes its place.
    EXPECT_FALSE(exists(movie));
    EXPECT_TRUE(app->lastRecordingURL().isEmpty());
    // Processing success starts transcription of the recording's audio file straight away.
    ASSERT_EQ(services.transcribeCalls.size(), 1u);
    EXPECT_EQ(services.transcribeCalls[0].audioFile, recording.audioURL);
    // Transcription runs under a new task.
    EXPECT_NE(app->processingTask(), processingTask);
    EXPECT_FALSE(processingTask->isCancelled()); // replaced, not cancelled

    services.transcribeCalls[0].reply->resolve(transcript());
    ASSERT_EQ(services.generateCalls.size(), 1u);
    EXPECT_EQ(services.generateCalls[0].recording, recording);
    EXPECT_EQ(services.generateCalls[0].transcript.text, transcript().text);
    EXPECT_EQ(app->state(), S::processing());

    services.generateCalls[0].reply->resolve(prompt());
    EXPECT_EQ(app->state(), S::done());
    EXPECT_EQ(app->generatedPrompt(), prompt().prompt);
    // The default transcript has enough characters to count as narration.
    EXPECT_FALSE(app->resultHadNoNarration());
    // Exactly one prompt, the generated one, reaches the history callback.
    EXPECT_EQ(history, QStringList{prompt().prompt});
    EXPECT_TRUE(exists(recording.workingDirectory)); // kept until dismiss, cancel or the next start
    EXPECT_EQ(app->activeSelection(), areaSelection());

    // Five labels: the seeded one, the processor's two, then the transcribing and writing labels
    // that the state sets itself.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Saving your narration…"), QStringLiteral("Capturing key moments…"),
                                   QStringLiteral("Wrapping up…"), QStringLiteral("Transcribing your narration…"),
                                   QStringLiteral("Writing your prompt…")}));
    // Breadcrumbs read category/level/message; only generation logs a completion, and nothing is
    // captured as an error.
    EXPECT_EQ(reports.breadcrumbs,
              (QStringList{QStringLiteral("stateMachine/info/recording started"),
                           QStringLiteral("pipelineStage/info/processing started"),
                           QStringLiteral("pipelineStage/info/transcription started"),
                           QStringLiteral("pipelineStage/info/prompt generation started"),
                           QStringLiteral("pipelineStage/info/prompt generation completed")}));
    // fullText.count=30 is the length of the default transcript text, and prompt.count=28 is the
    // length of the default prompt including its newline.
    EXPECT_EQ(logs.linesOf(QStringLiteral("transcription")),
              QStringList{QStringLiteral("transcription info: segments=1 fullText.count=30")});
    EXPECT_EQ(logs.linesOf(QStringLiteral("promptGen")),
              QStringList{QStringLiteral("promptGen info: OK — model=gpt-4o in=1000 out=500 prompt.count=28")});
    // The costs come from the 90-second duration given to makeRecording and the 1000/500 token
    // usage in prompt(); the total is 0.0090 plus 0.0075.
    EXPECT_EQ(logs.linesOf(QStringLiteral("cost")),
              (QStringList{QStringLiteral("cost info: whisper-1: audio=90.0s → $0.0090"),
                           QStringLiteral("cost info: gpt-4o: in=1000 out=500 → $0.0075"),
                           QStringLiteral("cost info: total: $0.0165")}));
    EXPECT_TRUE(reports.captures.empty());

    // The next start clears the result and deletes the working directory.
    app->dismiss();
    // Dismiss alone is enough to delete the working directory.
    EXPECT_FALSE(exists(recording.workingDirectory));
}

TEST_F(AppStateProcessingTest, NextStartFromIdleDeletesWhatTheLastRunLeft)
{
    // A run left failed with its movie (processing failed) is dismissed by the selector, then started.
    recordAndFinish();
    const QString movie = app->lastRecordingURL();
    // Resolving processing with a failure leaves the state failed while the movie stays on disk.
    Listed::first(services.processCalls).reply->resolve(fail(ProcessingError{ProcessingError::Kind::noVideoTrack, {}, 0}));
    EXPECT_TRUE(exists(movie)); // stays until dismiss, cancel or the next start
    app->dismiss();
    // Dismissing from the failed state deletes the movie kept for the failed run.
    EXPECT_FALSE(exists(movie));
}

TEST_F(AppStateProcessingTest, ATranscriptWithAlmostNoSpeechMarksTheResult)
{
    struct Case
    {
        const char *what;
        QString fullText;
        bool noNarration;
    };
    // A transcript counts as no narration when fewer than ten user-perceived characters remain
    // once white space is set aside. Nine gives true and ten gives false, and e plus a combining
    // acute counts once, so eighteen code units still count as nine.
    const Case cases[] = {
        {"empty", QString(), true},
        {"two letters among white space", QStringLiteral(" \n\tok \u2028\r\n"), true},
        {"nine letters", QStringLiteral("abcdefghi"), true},
        {"exactly ten", QStringLiteral("  abcdefghij \n"), false},
        {"nine user-perceived characters in eighteen code units", QStringLiteral("e\u0301").repeated(9), true},
        {"ten user-perceived characters", QStringLiteral("e\u0301").repeated(10), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Dismiss clears the previous case's done state before the next run.
        app->dismiss();
        history.clear();
        reachDone(c.fullText);
        EXPECT_EQ(app->state(), S::done());
        EXPECT_EQ(app->resultHadNoNarration(), c.noNarration);
        EXPECT_EQ(app->generatedPrompt(), prompt().prompt);
        // A run with no narration still yields its prompt and stores it in history.
        EXPECT_EQ(history.size(), 1);
    }
}

TEST_F(AppStateProcessingTest, ProcessingFailuresMapToTheirReasons)
{
    using PEK = ProcessingError::Kind;
    struct Case
    {
        const char *what;
        RunError error;
        R expected;
        bool reported;
    };
    // Running out of space maps to diskFull whether it comes inside an export error or as a bare
    // error. The exception is working-directory creation, which maps to processingFailed. Only
    // processingFailed is sent as a crash report.
    const Case cases[] = {
        {"out of space in the export", ProcessingError{PEK::audioExportFailed, Error::posix(ENOSPC), 0}, R::diskFull, false},
        {"out of space as a plain error", Error::posix(ENOSPC), R::diskFull, false},
        {"too short", ProcessingError{PEK::emptyRecording, {}, 0}, R::recordingTooShort, false},
        {"no video track", ProcessingError{PEK::noVideoTrack, {}, 0}, R::processingFailed, true},
        {"working directory on a full disk", ProcessingError{PEK::workingDirectoryCreationFailed, Error::posix(ENOSPC), 0},
         R::processingFailed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        reports.captures.clear();
        logs.clear();
        recordAndFinish();
        const QString movie = app->lastRecordingURL();

        // Resolves only the newest process call, the one made by this case's run.
        Listed::last(services.processCalls).reply->resolve(fail(c.error));

        EXPECT_EQ(app->state(), S::failed(c.expected));
        // The log line hides the error's details behind <private>.
        EXPECT_EQ(logs.linesOf(QStringLiteral("processing")),
                  QStringList{QStringLiteral("processing error: failed: <private>")});
        // After a processing failure the movie stays on disk and remains the last recording; with
        // no processed recording, the failure cannot be retried.
        EXPECT_EQ(app->lastRecordingURL(), movie);
        EXPECT_TRUE(exists(movie));
        EXPECT_FALSE(app->canRetry());
        EXPECT_EQ(app->pillState(), PillState::error(FailureReason::message(c.expected), false));
        // The ASSERT guards the index below: a crash report is read only when exactly one was
        // expected.
        ASSERT_EQ(reports.captures.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(reports.captures[0].stage, QStringLiteral("processing"));
            EXPECT_EQ(reports.captures[0].label, QStringLiteral("Processing pipeline failed"));
            EXPECT_EQ(reports.captures[0].tags,
                      (QMap<QString, QString>{{QStringLiteral("errorCode"), QStringLiteral("processingFailed")}}));
        }
    }
}

TEST_F(AppStateProcessingTest, StageFailuresMapToTheirReasonsAndKeepTheRecordingForARetry)
{
    // A URL timeout error, used as the underlying error of the offline transcription case.
    const Error timedOut = Error::url(int(UrlErrorCode::timedOut));
    struct Case
    {
        const char *what;
        bool atTranscription;
        RunError error;
        R expected;
        const char *reportedStage; // null: not reported
    };
    // Network errors map to networkOffline, 429 to rateLimited, 401 to apiAuth and a missing key
    // to apiKeyMissing. Server errors, 403 included, and empty content become providerError, the
    // only reason reported, under the stage where it happened.
    const Case cases[] = {
        {"transcription offline", true, transcriptionError(TK::network, timedOut), R::networkOffline, nullptr},
        {"transcription server error", true, transcriptionError(TK::server, {}, 500), R::providerError, "transcription"},
        {"transcription without key", true, transcriptionError(TK::missingAPIKey), R::apiKeyMissing, nullptr},
        {"transcription rate limited", true, transcriptionError(TK::rateLimited, {}, 429), R::rateLimited, nullptr},
        {"generation rejected key", false, generationError(PK::auth, {}, 401), R::apiAuth, nullptr},
        {"generation empty content", false, generationError(PK::emptyContent), R::providerError, "promptGeneration"},
        {"generation forbidden", false, generationError(PK::server, {}, 403), R::providerError, "promptGeneration"},
        {"generation offline", false, generationError(PK::network, Error::url(int(UrlErrorCode::notConnectedToInternet))),
         R::networkOffline, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        reports.captures.clear();
        // Transcription cases fail the first service call; generation cases let transcription
        // succeed and fail the second call.
        const ProcessedRecording recording = c.atTranscription ? reachTranscription() : reachGeneration();
        // Logs are cleared after reaching the stage, so only the failure's own line is left to
        // compare.
        logs.clear();

        if (c.atTranscription)
            Listed::last(services.transcribeCalls).reply->resolve(fail(c.error));
        else
            Listed::last(services.generateCalls).reply->resolve(fail(c.error));

        EXPECT_EQ(app->state(), S::failed(c.expected));
        EXPECT_EQ(logs.linesOf(QStringLiteral("promptGen")),
                  QStringList{QStringLiteral("promptGen error: failed: <private>")});
        // A stage failure keeps the processed recording and its working directory, which is what
        // makes a retry possible.
        EXPECT_EQ(app->processedRecording(), recording);
        EXPECT_TRUE(exists(recording.workingDirectory));
        EXPECT_EQ(app->canRetry(), FailureReason::isRetryable(c.expected));
        // The pill's retry flag matches canRetry, which for these cases follows the reason's
        // retryability.
        EXPECT_EQ(app->pillState(), PillState::error(FailureReason::message(c.expected), app->canRetry()));
        EXPECT_TRUE(history.isEmpty());
        ASSERT_EQ(reports.captures.size(), c.reportedStage ? 1u : 0u);
        if (c.reportedStage) {
            EXPECT_EQ(reports.captures[0].stage, QLatin1String(c.reportedStage));
            EXPECT_EQ(reports.captures[0].label, QStringLiteral("Prompt generation failed"));
            EXPECT_EQ(reports.captures[0].tags,
                      (QMap<QString, QString>{{QStringLiteral("errorCode"), FailureReason::name(c.expected)}}));
        }
    }
}

// A key the keyring could not give: the pill says what the keyring did and, of two key stores,
// names the one that failed; one of them not running is not "no keyring".
TEST_F(AppStateProcessingTest, AKeyringFailureIsSaidOfTheKeyStoreItCameFrom)
{
    using K = KeyringErrorCode;
    const struct
    {
        K code;
        std::optional<KeyStore> store; // none: the only store there was
        R reason;
        QString pill;
    } cases[] = {
        {K::unavailable, std::nullopt, R::keyringUnavailable,
         QStringLiteral("No keyring is running — Lumko keeps your key only in GNOME Keyring or KWallet.")},
        {K::unavailable, KeyStore::kwallet, R::keyringUnavailable, QStringLiteral("KWallet isn’t running — start it, then record again.")},
        {K::unavailable, KeyStore::secretService, R::keyringUnavailable,
         QStringLiteral("Your Secret Service keyring isn’t running — start it, then record again.")},
        {K::timedOut, std::nullopt, R::keyringNotAnswering, QStringLiteral("Your keyring did not answer — try again.")},
        {K::timedOut, KeyStore::kwallet, R::keyringNotAnswering, QStringLiteral("KWallet did not answer — try again.")},
        {K::timedOut, KeyStore::secretService, R::keyringNotAnswering,
         QStringLiteral("Your Secret Service keyring did not answer — try again.")},
        {K::accessDenied, std::nullopt, R::apiKeyUnreadable,
         QStringLiteral("Couldn’t read your API key from the keyring — unlock it and try again.")},
        {K::accessDenied, KeyStore::kwallet, R::apiKeyUnreadable,
         QStringLiteral("Couldn’t read your API key from KWallet — unlock it and try again.")},
        {K::accessDenied, KeyStore::secretService, R::apiKeyUnreadable,
         QStringLiteral("Couldn’t read your API key from your Secret Service keyring — unlock it and try again.")},
        {K::failed, std::nullopt, R::keyringFailed, QStringLiteral("Couldn’t read your API key — the keyring failed. Try again.")},
        {K::failed, KeyStore::kwallet, R::keyringFailed, QStringLiteral("Couldn’t read your API key — KWallet failed. Try again.")},
        {K::failed, KeyStore::secretService, R::keyringFailed,
         QStringLiteral("Couldn’t read your API key — your Secret Service keyring failed. Try again.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pill.toStdString());
        // Each case starts from a fresh run stopped at transcription.
        app->dismiss();
        reachTranscription();
        // The keyring's error code travels in an Error of the keyring domain; when a store is
        // given, KeyStoreError::in marks which store the error came from.
        const Error words(ErrorDomain::keyring, int(c.code), QStringLiteral("its words"));
        const Error keyring = c.store ? KeyStoreError::in(*c.store, words) : words;
        // Every case uses a transcription error of kind apiKeyUnreadable, and the keyring code
        // inside it decides the reason: unavailable, timedOut, accessDenied and failed map to four
        // different reasons.
        Listed::last(services.transcribeCalls).reply->resolve(fail(transcriptionError(TK::apiKeyUnreadable, keyring)));
        // The failed state carries the store as well, and the pill wording names it; with no
        // store, the message stays general.
        EXPECT_EQ(app->state(), S::failed(c.reason, c.store));
        EXPECT_EQ(app->pillState(), PillState::error(c.pill, app->canRetry()));
    }
}

TEST_F(AppStateProcessingTest, RetryRestartsAtTranscriptionTwiceAtMost)
{
    const QString message = QStringLiteral("Hit OpenAI’s rate limit — try again in a minute.");
    // A rate-limited generation is retryable, so the pill offers a retry.
    const ProcessedRecording recording = reachGenerationFailure(PK::rateLimited);
    EXPECT_EQ(app->pillState(), PillState::error(message, true));

    // Each retry raises the count by one and starts a new transcription of the same audio file;
    // processing is never called again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const size_t transcribeCalls = services.transcribeCalls.size();
        app->retry();
        EXPECT_EQ(app->failureRetryAttempts(), attempt);
        EXPECT_EQ(app->state(), S::processing());
        // A retry skips processing and starts at the transcribing label.
        EXPECT_EQ(app->processingStageLabel(), AppState::transcribingLabel);
        ASSERT_EQ(services.transcribeCalls.size(), transcribeCalls + 1);
        EXPECT_EQ(services.transcribeCalls.back().audioFile, recording.audioURL);
        EXPECT_EQ(services.processCalls.size(), 1u); // the movie is gone; the processed recording is reused

        services.transcribeCalls.back().reply->resolve(transcript());
        Listed::last(services.generateCalls).reply->resolve(fail(generationError(PK::rateLimited)));
        EXPECT_EQ(app->state(), S::failed(R::rateLimited));
    }
    // After two retries canRetry is false, and a third retry leaves both the state and the count
    // as they were.
    EXPECT_FALSE(app->canRetry());
    EXPECT_EQ(app->pillState(), PillState::error(message, false));
    app->retry();
    EXPECT_EQ(app->state(), S::failed(R::rateLimited));
    EXPECT_EQ(app->failureRetryAttempts(), 2);

    // A new recording starts the count again.
    app->dismiss();
    // A new run starts the count at 0, so its retryable failure can be retried again.
    reachGenerationFailure(PK::server);
    EXPECT_EQ(app->failureRetryAttempts(), 0);
    EXPECT_TRUE(app->canRetry());
}

TEST_F(AppStateProcessingTest, ARetryThatSucceedsEndsDone)
{
    // A network failure in generation is retryable, and the retry runs transcription and
    // generation again until done.
    reachGenerationFailure(PK::network);
    app->retry();
    Listed::last(services.transcribeCalls).reply->resolve(transcript());
    Listed::last(services.generateCalls).reply->resolve(prompt());
    EXPECT_EQ(app->state(), S::done());
    // The successful retry stores its prompt once.
    EXPECT_EQ(history.size(), 1);
}

TEST_F(AppStateProcessingTest, OnlyRetryableFailuresWithAKeptRecordingCanBeRetried)
{
    struct Case
    {
        const char *what;
        std::function<void()> reach;
        bool canRetry;
    };
    // Missing or rejected keys are not retryable, and neither are a processing failure or a start
    // refused for disk space; rate limits and provider errors are.
    const Case cases[] = {
        {"rate limited", [this] { reachGenerationFailure(PK::rateLimited); }, true},
        {"provider error", [this] { reachGenerationFailure(PK::emptyContent); }, true},
        {"api key missing", [this] { reachGenerationFailure(PK::missingAPIKey); }, false},
        {"api key rejected", [this] { reachGenerationFailure(PK::auth); }, false},
        {"processing failed",
         [this] {
             recordAndFinish();
             Listed::last(services.processCalls).reply->resolve(fail(Error(ErrorDomain::ffmpeg, -5)));
         },
         false},
        {"disk full at the start",
         [this] {
             // Zero free bytes, so the start fails for lack of space.
             freeBytes = 0;
             app->startRecording(std::nullopt, QString());
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        // Restored before each case, because the disk-full case leaves it at zero.
        freeBytes = qint64(50'000'000'000);
        c.reach();
        EXPECT_EQ(app->canRetry(), c.canRetry);
        const int attempts = app->failureRetryAttempts();
        const RecordingState before = app->state();
        // For cases that cannot retry, retry must change neither the state nor the attempt count.
        if (!c.canRetry) {
            app->retry();
            EXPECT_EQ(app->state(), before);
            EXPECT_EQ(app->failureRetryAttempts(), attempts);
        }
    }
}

// Cancel and dismiss in every stage: idle at once, the stage's requests cancelled, the run's files
// deleted, and whatever the stage delivers later changes nothing.
TEST_F(AppStateProcessingTest, CancelAndDismissDuringEachStage)
{
    enum class Stage { processing, transcription, generation };
    struct Case
    {
        const char *what;
        Stage stage;
        bool dismiss;
        bool lateSuccess;
    };
    // Cancel and dismiss are each tried in each stage, followed by a late success or failure from
    // that stage's service.
    const Case cases[] = {
        {"cancel while processing, result later", Stage::processing, false, true},
        {"cancel while processing, failure later", Stage::processing, false, false},
        {"dismiss while processing, result later", Stage::processing, true, true},
        {"cancel while transcribing, transcript later", Stage::transcription, false, true},
        {"dismiss while transcribing, error later", Stage::transcription, true, false},
        {"cancel while generating, prompt later", Stage::generation, false, true},
        {"dismiss while generating, error later", Stage::generation, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        history.clear();
        reports.captures.clear();
        // Only the processing stage sets movie and only the later stages set recording; whichever
        // stays empty counts as absent in exists.
        QString movie;
        ProcessedRecording recording;
        switch (c.stage) {
        case Stage::processing: movie = recordAndFinish()->outputPath(); break;
        case Stage::transcription: recording = reachTranscription(); break;
        case Stage::generation: recording = reachGeneration(); break;
        }
        const auto task = app->processingTask();
        ASSERT_TRUE(task);

        // Either call must end the run at once, without waiting for the service to answer.
        c.dismiss ? app->dismiss() : app->cancel();

        EXPECT_EQ(app->state(), S::idle());
        EXPECT_TRUE(task->isCancelled());
        if (c.stage == Stage::processing) { // the processor is told to stop its work
            EXPECT_TRUE(Listed::last(services.processCalls).token.isCancelled());
        }
        EXPECT_FALSE(app->processingTask());
        EXPECT_FALSE(exists(movie));
        // The working directory of a run that got past processing is deleted too.
        EXPECT_FALSE(exists(recording.workingDirectory));
        EXPECT_FALSE(app->processedRecording());
        EXPECT_FALSE(app->pillState());

        // Logs are cleared so that only what the late reply causes is counted.
        logs.clear();
        ProcessedRecording late;
        switch (c.stage) {
        case Stage::processing:
            if (c.lateSuccess) {
                late = makeRecording();
                Listed::last(services.processCalls).reply->resolve(late);
            } else {
                Listed::last(services.processCalls).reply->resolve(fail(ProcessingError{ProcessingError::Kind::noVideoTrack, {}, 0}));
            }
            break;
        case Stage::transcription:
            if (c.lateSuccess)
                Listed::last(services.transcribeCalls).reply->resolve(transcript());
            else
                Listed::last(services.transcribeCalls).reply->resolve(fail(transcriptionError(TK::server, {}, 500)));
            break;
        case Stage::generation:
            if (c.lateSuccess)
                Listed::last(services.generateCalls).reply->resolve(prompt());
            else
                Listed::last(services.generateCalls).reply->resolve(fail(generationError(PK::server, {}, 500)));
            break;
        }
        EXPECT_EQ(app->state(), S::idle());
        // A late reply creates no processed recording, prompt, history entry or report.
        EXPECT_FALSE(app->processedRecording());
        EXPECT_FALSE(app->generatedPrompt());
        EXPECT_TRUE(history.isEmpty());
        EXPECT_TRUE(reports.captures.empty());
        // late stays empty except for a late processing success, whose fresh working directory
        // must be deleted on arrival.
        EXPECT_FALSE(exists(late.workingDirectory)); // a late processing result is deleted at once
        if (c.stage == Stage::transcription && c.lateSuccess) {
            EXPECT_EQ(services.generateCalls.size(), 0u); // the transcript is dropped
        }
        if (!c.lateSuccess) {
            EXPECT_EQ(logs.lines().size(), 1); // only the failure's own log line
        }
    }
}

TEST_F(AppStateProcessingTest, PillStateFollowsTheState)
{
    struct Case
    {
        const char *what;
        std::function<void()> reach;
        std::optional<PillState> expected;
    };
    // Elapsed time is shown truncated to whole seconds, so 14.9 shows as 0:14, against a
    // three-minute limit. At 151 seconds the pill already shows wrapping up, and at 185, past the
    // limit, it still does. Idle and starting show no pill.
    const Case cases[] = {
        {"idle", [] {}, std::nullopt},
        {"starting", [this] { app->startRecording(std::nullopt, QString()); }, std::nullopt},
        {"recording", [this] { record()->reportElapsed(14.9); },
         PillState::recording(QStringLiteral("0:14"), QStringLiteral("3:00"))},
        {"wrapping up", [this] { record()->reportElapsed(151); },
         PillState::wrappingUp(QStringLiteral("2:31"), QStringLiteral("3:00"))},
        {"auto stopped", [this] { record()->reportElapsed(185); },
         PillState::wrappingUp(QStringLiteral("3:05"), QStringLiteral("3:00"))},
        {"processing", [this] { reachTranscription(); }, PillState::processing(QStringLiteral("Transcribing your narration…"))},
        {"done", [this] { reachDone(); }, PillState::resultCompact()},
        {"done, expanded",
         [this] {
             reachDone();
             app->setIsResultExpanded(true);
         },
         PillState::resultExpanded()},
        {"failed, retryable", [this] { reachGenerationFailure(PK::server); },
         PillState::error(QStringLiteral("OpenAI returned an error — try again."), true)},
        {"failed, not retryable", [this] { reachGenerationFailure(PK::auth); },
         PillState::error(QStringLiteral("OpenAI rejected your API key — check it in Settings."), false)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        app->dismiss();
        c.reach();
        EXPECT_EQ(app->pillState(), c.expected);
    }
}

TEST_F(AppStateProcessingTest, PillStateIsAnnouncedWhenTheExpandedFlagTogglesItsValue)
{
    reachDone();
    QSignalSpy spy(app.get(), &AppState::pillStateChanged);
    // Two toggles, false to true and back, give two announcements.
    app->setIsResultExpanded(true);
    app->setIsResultExpanded(false);
    EXPECT_EQ(spy.count(), 2);
}

