// The API-key step's rules: loading a stored key, the check and its verdicts, the keyring save
// (only a save that worked shows as stored), edits after a verdict, and that a check runs to its
// end when the step left meanwhile: an accepted key is kept, the step that left shows nothing new.
// The key typed never reaches a log line.
#include "common/LogStore.h"
#include "onboarding/APIKeyStepModel.h"
#include "platform/KeyStore.h"
#include "support/Listed.h"
#include "support/OnboardingTestBed.h"

#include <gtest/gtest.h>

using State = APIKeyValidationState;

namespace {
// Fixture shared by every test here. bed supplies the onboarding state, the fake keyring in
// secrets, the recorded key checks and the permissions. model holds the step under test so a test
// can destroy it. logLines collects every log line as category, space, text.
struct APIKeyStepModelTest : ::testing::Test
{
    OnboardingTestBed bed;
    std::unique_ptr<APIKeyStepModel> model;
    QStringList logLines;

    void SetUp() override
    {
        // Every test starts on the API-key step, so advancing and leaving are measured from it.
        bed.onboarding->setCurrentStep(OnboardingStep::apiKey);
        // Log output goes to logLines. TearDown sets the sink back to nullptr, so nothing later
        // writes into this fixture's list after the fixture is gone.
        LogStore::instance().setSinkForTesting(
            [this](LogLevel, const QString &category, const QString &text) { logLines << category + QLatin1Char(' ') + text; });
    }
    void TearDown() override { LogStore::instance().setSinkForTesting(nullptr); }

    // Builds a new step, enters it and settles, so any stored key has loaded before it returns. A
    // second call replaces the earlier model.
    APIKeyStepModel &show()
    {
        const OnboardingServices services = bed.services();
        model = std::make_unique<APIKeyStepModel>(services.keychain, services.checkKey, *bed.onboarding, *bed.permissions);
        model->enter();
        OnboardingTestBed::settle();
        return *model;
    }

    // Types `key`, presses Verify, and answers the check with `answer`.
    void verify(const QString &key, KeyValidationResult answer)
    {
        model->editKey(key);
        model->verify();
        ASSERT_FALSE(bed.checks.isEmpty());
        // Answers only the latest recorded check; earlier ones stay unanswered.
        bed.checks.last().answer->resolve(answer);
        OnboardingTestBed::settle();
    }
};
} // namespace

TEST_F(APIKeyStepModelTest, AStoredKeyCountsAsVerifiedWithoutARequest)
{
    // The stored key has spaces on both sides. It is shown as stored and counted valid without any
    // check being made.
    bed.storeKey(QStringLiteral(" sk-stored "));
    APIKeyStepModel &step = show();
    EXPECT_EQ(step.apiKey(), QStringLiteral(" sk-stored ")); // as stored, untrimmed
    EXPECT_EQ(step.shownState(), State::valid);
    EXPECT_TRUE(bed.checks.isEmpty());
    // With a valid key, advance() goes straight to the last step.
    step.advance();
    EXPECT_EQ(bed.onboarding->currentStep(), OnboardingStep::allSet);
}

TEST_F(APIKeyStepModelTest, NoStoredKeyStartsEmptyAndCannotVerifyBlankText)
{
    APIKeyStepModel &step = show();
    EXPECT_TRUE(step.apiKey().isEmpty());
    EXPECT_EQ(step.shownState(), State::untouched);
    EXPECT_FALSE(step.canVerify());
    // Text of only spaces, a newline and a tab counts as blank, so Verify stays off and verify()
    // starts no check.
    step.editKey(QStringLiteral("  \n\t "));
    EXPECT_FALSE(step.canVerify());
    step.verify();
    EXPECT_TRUE(bed.checks.isEmpty());
    // Without a verdict, advance() stays on this step.
    step.advance();
    EXPECT_EQ(bed.onboarding->currentStep(), OnboardingStep::apiKey);
}

TEST_F(APIKeyStepModelTest, VerdictsOfTheCheck)
{
    struct Case
    {
        const char *name;
        KeyValidationResult answer;
        std::optional<Error> keyringFailure;
        State state;
        std::optional<QString> stored;
        QString saveFailure; // what the step says of the keyring; empty when it says nothing
    };
    // Builds a keyring error with the given code and a fixed detail.
    const auto keyring = [](KeyringErrorCode code) { return Error(QStringLiteral("keyring"), int(code), QStringLiteral("detail")); };
    const std::vector<Case> cases{
        {"accepted: stored trimmed", KeyValidationResult::valid, std::nullopt, State::valid, QStringLiteral("sk-new"), {}},
        {"rejected: earlier key kept", KeyValidationResult::invalid, std::nullopt, State::invalid, QStringLiteral("sk-old"), {}},
        {"no verdict: nothing stored", KeyValidationResult::unknown, std::nullopt, State::untouched, QStringLiteral("sk-old"), {}},
        {"accepted but keyring locked", KeyValidationResult::valid, keyring(KeyringErrorCode::accessDenied), State::untouched,
         std::nullopt, QStringLiteral("Your keyring is locked or refused the key — unlock it, then press Verify again.")},
        {"accepted but keyring silent", KeyValidationResult::valid, keyring(KeyringErrorCode::timedOut), State::untouched, std::nullopt,
         QStringLiteral("Your keyring did not answer — press Verify to try again.")},
        {"accepted but no keyring on the desktop", KeyValidationResult::valid, keyring(KeyringErrorCode::unavailable), State::untouched,
         std::nullopt,
         QStringLiteral("No keyring is running on this desktop. Lumko keeps your API key only in a Secret Service keyring such as "
                        "GNOME Keyring, or in KWallet, never in a file — start one, then press Verify again.")},
        {"accepted but keyring broken", KeyValidationResult::valid, keyring(KeyringErrorCode::failed), State::untouched, std::nullopt,
         QStringLiteral("Your keyring could not store the key — press Verify to try again.")},
    };
    // Each case clears the fake keyring and the recorded checks, so the stored key and the check
    // count start fresh.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bed.secrets.items.clear();
        bed.secrets.failure.reset();
        bed.checks.clear();
        APIKeyStepModel &step = show();
        // Without a keyring failure, an earlier key is stored first, so a rejected or unanswered
        // check can be seen to leave it in place. With a failure set, nothing is stored
        // beforehand.
        if (!c.keyringFailure)
            bed.storeKey(QStringLiteral("sk-old"));
        bed.secrets.failure = c.keyringFailure;

        // The typed text has spaces and a newline. The check receives it trimmed as "sk-new", and
        // an accepted key is stored trimmed, while the field keeps the raw text.
        step.editKey(QStringLiteral("  sk-new \n"));
        step.verify();
        // While the check runs the state is validating and Verify is off, so a second press cannot
        // start a second check.
        EXPECT_EQ(step.shownState(), State::validating);
        EXPECT_FALSE(step.canVerify());
        ASSERT_EQ(bed.checks.size(), 1);
        EXPECT_EQ(bed.checks[0].key, QStringLiteral("sk-new"));
        bed.checks[0].answer->resolve(c.answer);
        OnboardingTestBed::settle();

        // An unanswered check and a refused save both return to untouched. Only an accepted key
        // that the keyring took shows valid.
        EXPECT_EQ(step.shownState(), c.state);
        EXPECT_EQ(step.apiKey(), QStringLiteral("  sk-new \n")); // the field keeps what was typed
        bed.secrets.failure.reset();
        EXPECT_EQ(bed.storedKey(), c.stored);
        EXPECT_EQ(step.saveFailure(), c.saveFailure);
        // No verdict moves the step on by itself.
        EXPECT_EQ(bed.onboarding->currentStep(), OnboardingStep::apiKey);
    }
}

// Of two key stores, what the step says of a save names the store that would not take the key, and
// one of them not running is not "no keyring" (the words of the only store are in the test above).
TEST_F(APIKeyStepModelTest, AFailedSaveNamesTheKeyStoreThatFailed)
{
    const struct
    {
        KeyringErrorCode code;
        KeyStore store;
        QString saveFailure;
    } cases[] = {
        {KeyringErrorCode::unavailable, KeyStore::kwallet,
         QStringLiteral("KWallet isn’t running, so the key was not stored — start it, then press Verify again.")},
        {KeyringErrorCode::unavailable, KeyStore::secretService,
         QStringLiteral("Your Secret Service keyring isn’t running, so the key was not stored — start it, then press Verify again.")},
        {KeyringErrorCode::timedOut, KeyStore::kwallet, QStringLiteral("KWallet did not answer — press Verify to try again.")},
        {KeyringErrorCode::timedOut, KeyStore::secretService,
         QStringLiteral("Your Secret Service keyring did not answer — press Verify to try again.")},
        {KeyringErrorCode::accessDenied, KeyStore::kwallet,
         QStringLiteral("KWallet is locked or refused the key — unlock it, then press Verify again.")},
        {KeyringErrorCode::accessDenied, KeyStore::secretService,
         QStringLiteral("Your Secret Service keyring is locked or refused the key — unlock it, then press Verify again.")},
        {KeyringErrorCode::failed, KeyStore::kwallet, QStringLiteral("KWallet could not store the key — press Verify to try again.")},
        {KeyringErrorCode::failed, KeyStore::secretService,
         QStringLiteral("Your Secret Service keyring could not store the key — press Verify to try again.")},
    };
    // Four error codes for each of the two key stores. Each message names the store that failed,
    // unlike the single-store wording in the test above.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saveFailure.toStdString());
        bed.secrets.failure.reset();
        bed.checks.clear();
        APIKeyStepModel &step = show();
        // KeyStoreError::in marks which of the two stores the error came from.
        bed.secrets.failure = KeyStoreError::in(c.store, Error(ErrorDomain::keyring, int(c.code), QStringLiteral("detail")));
        verify(QStringLiteral("sk-new"), KeyValidationResult::valid);
        EXPECT_EQ(step.shownState(), State::untouched);
        EXPECT_EQ(step.saveFailure(), c.saveFailure);
    }
}

// The keyring stored the accepted key but kept an older copy it could not delete (locked): the
// step counts the key as stored and walks on, saying what is left and where it is removed.
TEST_F(APIKeyStepModelTest, AKeyStoredBesideAnOlderCopyIsVerifiedAndSaysSo)
{
    APIKeyStepModel &step = show();
    // The save works but leaves an older copy behind, reported with accessDenied.
    bed.secrets.olderCopyLeft = Error(QStringLiteral("keyring"), int(KeyringErrorCode::accessDenied), QStringLiteral("locked"));
    verify(QStringLiteral("sk-new"), KeyValidationResult::valid);
    EXPECT_EQ(step.shownState(), State::valid);
    EXPECT_EQ(bed.storedKey(), QStringLiteral("sk-new"));
    // The save worked, so saveFailure() stays empty, and the leftover copy is told in
    // olderCopyNote() instead.
    EXPECT_EQ(step.saveFailure(), QString());
    EXPECT_EQ(step.olderCopyNote(), QStringLiteral("Your key is stored, but an older copy of it is left in a locked keyring — unlock "
                                                   "that keyring, then press Revalidate in Settings to remove it."));
    step.advance();
    EXPECT_NE(bed.onboarding->currentStep(), OnboardingStep::apiKey);
}

// The desktop's own key store did not run and the key went to the other one: the step walks on,
// saying where the key is.
TEST_F(APIKeyStepModelTest, AKeyStoredAsideIsVerifiedAndSaysWhere)
{
    APIKeyStepModel &step = show();
    // The key lands in the other store, and the note says where it went.
    bed.secrets.storedAside = KeyStore::secretService;
    verify(QStringLiteral("sk-new"), KeyValidationResult::valid);
    EXPECT_EQ(step.shownState(), State::valid);
    EXPECT_EQ(step.olderCopyNote(), QStringLiteral("Your key is stored in your Secret Service keyring, because KWallet isn't running."));
}

TEST_F(APIKeyStepModelTest, EditingAfterAVerdictClearsIt)
{
    APIKeyStepModel &step = show();
    // An edit after either verdict returns the state to untouched.
    verify(QStringLiteral("sk-bad"), KeyValidationResult::invalid);
    ASSERT_EQ(step.shownState(), State::invalid);
    step.editKey(QStringLiteral("sk-bad2"));
    EXPECT_EQ(step.shownState(), State::untouched);

    verify(QStringLiteral("sk-good"), KeyValidationResult::valid);
    ASSERT_EQ(step.shownState(), State::valid);
    step.editKey(QStringLiteral("sk-good!"));
    EXPECT_EQ(step.shownState(), State::untouched);

    // An edit while a check runs does not stop it.
    step.verify();
    step.editKey(QStringLiteral("sk-other"));
    EXPECT_EQ(step.shownState(), State::validating);
    Listed::last(bed.checks).answer->resolve(KeyValidationResult::valid);
    OnboardingTestBed::settle();
    EXPECT_EQ(step.shownState(), State::valid);
    // The stored key is the one sent to the check, not "sk-other" typed while it ran.
    EXPECT_EQ(bed.storedKey(), QStringLiteral("sk-good!"));
}

TEST_F(APIKeyStepModelTest, APinHoldsTheShownStateAgainstEdits)
{
    // The pin is set before the step is shown. shownState() then gives the pin, while
    // liveValidationState() follows the check.
    bed.onboarding->setPinnedAPIKeySubState(State::invalid);
    APIKeyStepModel &step = show();
    verify(QStringLiteral("sk-good"), KeyValidationResult::valid);
    EXPECT_EQ(step.liveValidationState(), State::valid);
    EXPECT_EQ(step.shownState(), State::invalid);
    step.editKey(QStringLiteral("sk-good2"));
    // Under the pin, the edit is expected to leave the live state at valid.
    EXPECT_EQ(step.liveValidationState(), State::valid);
}

TEST_F(APIKeyStepModelTest, ACheckRunsToItsEndAfterTheStepLeftOrWentAway)
{
    const Error locked(QStringLiteral("keyring"), int(KeyringErrorCode::accessDenied), QStringLiteral("locked"));
    struct Case
    {
        const char *name;
        bool stepGone; // destroyed, else only left
        KeyValidationResult answer;
        std::optional<Error> keyringFailure;
        std::optional<QString> stored;
    };
    const std::vector<Case> cases{
        {"left, accepted: stored", false, KeyValidationResult::valid, std::nullopt, QStringLiteral("sk-late")},
        {"gone, accepted: stored", true, KeyValidationResult::valid, std::nullopt, QStringLiteral("sk-late")},
        {"gone, rejected: nothing stored", true, KeyValidationResult::invalid, std::nullopt, std::nullopt},
        {"gone, no verdict: nothing stored", true, KeyValidationResult::unknown, std::nullopt, std::nullopt},
        {"gone, accepted, keyring refuses: said in the log", true, KeyValidationResult::valid, locked, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bed.secrets.items.clear();
        bed.checks.clear();
        logLines.clear();
        APIKeyStepModel &step = show();
        step.editKey(QStringLiteral("sk-late "));
        step.verify();
        ASSERT_EQ(bed.checks.size(), 1);
        // After model.reset() the step reference names a destroyed object, so it is read below
        // only in the cases where the step merely left.
        if (c.stepGone)
            model.reset();
        else
            step.leave();
        // Neither leaving nor destruction cancels the check's token.
        EXPECT_FALSE(bed.checks[0].token.isCancelled()) << "leaving does not stop the check";
        // The keyring failure is set only now, so it meets the save that follows the late answer.
        bed.secrets.failure = c.keyringFailure;
        bed.checks[0].answer->resolve(c.answer);
        OnboardingTestBed::settle();
        bed.secrets.failure.reset();

        EXPECT_EQ(bed.storedKey(), c.stored);
        // A keyring refusal with no step left to show it is logged once with "could not be
        // stored"; otherwise no such line appears.
        EXPECT_EQ(logLines.filter(QStringLiteral("could not be stored")).size(), c.keyringFailure ? 1 : 0) << logLines.join(u'\n').toStdString();
        if (!c.stepGone) {
            // A step that left keeps validating as its live state, since the late answer changes
            // nothing it shows.
            EXPECT_EQ(step.liveValidationState(), State::validating) << "a step that left shows nothing new";
        }
        EXPECT_EQ(bed.onboarding->currentStep(), OnboardingStep::apiKey);
    }
}

TEST_F(APIKeyStepModelTest, AStoredKeyLoadedDuringACheckWinsOverItsAnswer)
{
    bed.storeKey(QStringLiteral("sk-stored"));
    // Built directly rather than through show(), so enter() is not followed by settle(). The
    // keyring's answer is therefore still pending when the key is typed.
    APIKeyStepModel step(bed.keychain, bed.services().checkKey, *bed.onboarding, *bed.permissions);
    step.enter(); // the keyring answers on a later turn
    step.editKey(QStringLiteral("sk-typed"));
    step.verify();
    ASSERT_EQ(bed.checks.size(), 1);
    // Settling delivers the stored key. It replaces the typed text and is shown valid while the
    // check is still open.
    OnboardingTestBed::settle();
    EXPECT_EQ(step.apiKey(), QStringLiteral("sk-stored"));
    EXPECT_EQ(step.shownState(), State::valid);
    // The late invalid answer leaves both the shown state and the stored key as they were loaded.
    bed.checks[0].answer->resolve(KeyValidationResult::invalid);
    OnboardingTestBed::settle();
    EXPECT_EQ(step.shownState(), State::valid);
    EXPECT_EQ(bed.storedKey(), QStringLiteral("sk-stored"));
}

TEST_F(APIKeyStepModelTest, RevealFlipsWithoutTouchingTheText)
{
    APIKeyStepModel &step = show();
    step.editKey(QStringLiteral("sk-abc"));
    // Reveal only flips a flag; the text stays "sk-abc" through both flips.
    EXPECT_FALSE(step.isRevealed());
    step.toggleReveal();
    EXPECT_TRUE(step.isRevealed());
    step.toggleReveal();
    EXPECT_FALSE(step.isRevealed());
    EXPECT_EQ(step.apiKey(), QStringLiteral("sk-abc"));
}

TEST_F(APIKeyStepModelTest, TheTypedKeyNeverReachesTheLog)
{
    const QString secret = QStringLiteral("sk-secret-7f3a9");
    show();
    // Runs every outcome in turn: rejected, unanswered, accepted with a failing keyring, then
    // accepted and stored. The same key is typed each time.
    verify(secret, KeyValidationResult::invalid);
    verify(secret, KeyValidationResult::unknown);
    bed.secrets.failure = Error(QStringLiteral("keyring"), int(KeyringErrorCode::failed), QStringLiteral("broken"));
    verify(secret, KeyValidationResult::valid);
    bed.secrets.failure.reset();
    verify(secret, KeyValidationResult::valid);
    ASSERT_EQ(bed.storedKey(), secret);
    // The test looks for the key's distinctive tail rather than the whole key, so a line that
    // drops the prefix is still caught.
    for (const QString &line : logLines)
        EXPECT_FALSE(line.contains(QStringLiteral("secret-7f3a9"))) << line.toStdString();
}
