/*
 * Pins down the fixed table of recording failure reasons and the RecordingState value type. The
 * first test checks each reason in order: its identifier, its user-facing sentence and two
 * independent flags. The other tests check that failed states compare by their reason and that
 * each state kind has a distinct name. They also check which states count as an active recording,
 * and that a default state is idle.
 */
#include "app/RecordingState.h"

#include <gtest/gtest.h>

#include <set>

TEST(RecordingFailureReasonTest, SentencesNamesAndSubsets)
{
    struct Row
    {
        RecordingFailureReason reason;
        const char *name;
        const char *message;
        bool reportable;
        bool retryable;
    };
    using R = RecordingFailureReason;
    // Rows must follow allRecordingFailureReasons in its own order, because the loop compares them
    // by index; a new reason needs a row at the same position. The flags are independent:
    // providerError is the only row marked both reportable and retryable, while networkOffline is
    // retryable but not reportable.
    const Row rows[] = {
        {R::screenRecordingRevoked, "screenRecordingRevoked", "Screen Recording permission was revoked.", false, false},
        {R::microphoneRevoked, "microphoneRevoked", "Microphone permission was revoked.", false, false},
        {R::microphoneUnavailable, "microphoneUnavailable", "Selected microphone isn\u2019t available.", true, false},
        {R::streamStartFailed, "streamStartFailed", "Couldn\u2019t start screen capture.", true, false},
        {R::writerStartFailed, "writerStartFailed", "Couldn\u2019t open the recording file.", true, false},
        {R::captureInterrupted, "captureInterrupted", "Recording was interrupted.", true, false},
        {R::processingFailed, "processingFailed", "Couldn\u2019t process the recording.", true, false},
        {R::recordingTooShort, "recordingTooShort", "Recording was too short \u2014 try again.", false, false},
        {R::diskFull, "diskFull", "Your computer is out of storage \u2014 free up space and try again.", false, false},
        {R::apiKeyMissing, "apiKeyMissing", "Add your OpenAI API key in Settings to generate prompts.", false, false},
        {R::apiAuth, "apiAuth", "OpenAI rejected your API key \u2014 check it in Settings.", false, false},
        {R::networkOffline, "networkOffline", "Couldn\u2019t reach OpenAI \u2014 check your connection.", false, true},
        {R::rateLimited, "rateLimited", "Hit OpenAI\u2019s rate limit \u2014 try again in a minute.", false, true},
        {R::providerError, "providerError", "OpenAI returned an error \u2014 try again.", true, true},
        {R::unsupportedSession, "unsupportedSession", "Lumko needs an X11 session to record the screen.", false, false},
        {R::apiKeyUnreadable, "apiKeyUnreadable",
         "Couldn\u2019t read your API key from the keyring \u2014 unlock it and try again.", false, true},
        {R::keyringUnavailable, "keyringUnavailable",
         "No keyring is running \u2014 Lumko keeps your key only in GNOME Keyring or KWallet.", false, false},
        {R::keyringNotAnswering, "keyringNotAnswering", "Your keyring did not answer \u2014 try again.", false, true},
        {R::keyringFailed, "keyringFailed", "Couldn\u2019t read your API key \u2014 the keyring failed. Try again.", false, true},
        {R::soundServerNotAnswering, "soundServerNotAnswering",
         "Your sound server isn\u2019t answering \u2014 wait a moment, or restart it.", false, false},
        {R::soundServerGone, "soundServerGone",
         "Your sound server stopped during the recording \u2014 try again once it\u2019s back.", false, false},
        {R::noSoundServer, "noSoundServer", "No microphone found \u2014 plug one in, or start your sound server.", false, false},
    };
    // Fatal and checked first, so a missing or extra reason stops the test before the index-based
    // loop reads past the shorter list.
    ASSERT_EQ(std::size(rows), allRecordingFailureReasons.size());
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(allRecordingFailureReasons[i], row.reason);
        EXPECT_EQ(FailureReason::name(row.reason), QString::fromUtf8(row.name));
        EXPECT_EQ(FailureReason::message(row.reason), QString::fromUtf8(row.message));
        EXPECT_EQ(FailureReason::isReportable(row.reason), row.reportable);
        EXPECT_EQ(FailureReason::isRetryable(row.reason), row.retryable);
    }
}

TEST(RecordingStateTest, FailedStatesAreEqualOnlyWithEqualReasons)
{
    // Equality looks at the reason as well as the kind: apiAuth matches apiAuth but not
    // apiKeyMissing.
    const RecordingState auth = RecordingState::failed(RecordingFailureReason::apiAuth);
    EXPECT_EQ(auth, RecordingState::failed(RecordingFailureReason::apiAuth));
    EXPECT_NE(auth, RecordingState::failed(RecordingFailureReason::apiKeyMissing));
    const RecordingState others[] = {RecordingState::idle(),        RecordingState::recording(),
                                     RecordingState::wrappingUp(),  RecordingState::autoStopped(),
                                     RecordingState::processing(),  RecordingState::done()};
    // Collecting names in a set catches two states that share a name: the duplicates would
    // collapse and the set would no longer equal the six expected names.
    std::set<QString> names;
    for (const RecordingState &s : others) {
        EXPECT_NE(auth, s);
        EXPECT_EQ(s, s);
        names.insert(s.name());
    }
    EXPECT_EQ(names, (std::set<QString>{"idle", "recording", "wrappingUp", "autoStopped", "processing", "done"}));
    // A failed state's name puts its reason's identifier in parentheses after failed.
    EXPECT_EQ(auth.name(), QStringLiteral("failed(apiAuth)"));
    // A fresh, default-constructed state starts out idle without any explicit setup.
    EXPECT_EQ(RecordingState(), RecordingState::idle());
}

TEST(RecordingStateTest, ActiveRecordingStates)
{
    // Recording, wrapping up and auto-stopped all count as an active recording; idle, processing
    // and failed do not.
    EXPECT_TRUE(RecordingState::recording().isRecordingActive());
    EXPECT_TRUE(RecordingState::wrappingUp().isRecordingActive());
    EXPECT_TRUE(RecordingState::autoStopped().isRecordingActive());
    EXPECT_FALSE(RecordingState::idle().isRecordingActive());
    EXPECT_FALSE(RecordingState::processing().isRecordingActive());
    EXPECT_FALSE(RecordingState::failed(RecordingFailureReason::captureInterrupted).isRecordingActive());
}
