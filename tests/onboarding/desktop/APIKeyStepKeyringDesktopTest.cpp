// The setup window's key step over the desktop's real keyring (scripts/headless-desktop).
#include "app/KeychainStore.h"
#include "onboarding/APIKeyStepModel.h"
#include "platform/linux/SecretServiceStore.h"
#include "support/KeyringItems.h"
#include "support/OnboardingTestBed.h"
#include "support/SecondKeyring.h"
#include "support/WaitForTask.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
QCoro::Task<KeyValidationResult> accepts(QString, CancellationToken) { co_return KeyValidationResult::valid; }
} // namespace

// An older copy of the key in a second, locked keyring: the accepted key is stored (a read returns
// it), the step walks on, and says the copy is left and where it is removed.
TEST(APIKeyStepKeyringDesktopTest, AKeySavedBesideAnOlderCopyInALockedKeyringIsStoredAndTheStepWalksOn)
{
    OnboardingTestBed bed;
    bed.onboarding->setCurrentStep(OnboardingStep::apiKey);
    SecretServiceStore secrets(10s);
    const KeychainStore keychain(secrets, QStringLiteral("com.quistavel.Lumko.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                                 KeychainStore::apiKeyAccount);
    SecondKeyring second;
    ASSERT_TRUE(second.fileKey(keychain.service(), keychain.account(), "sk-older"));
    second.lock();

    APIKeyStepModel step(keychain, accepts, *bed.onboarding, *bed.permissions);
    step.enter();
    step.editKey(QStringLiteral("sk-new"));
    step.verify();
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.liveValidationState() != APIKeyValidationState::validating; }, 30000));
    EXPECT_EQ(step.shownState(), APIKeyValidationState::valid) << step.saveFailure().toStdString();
    EXPECT_EQ(step.olderCopyNote(), QStringLiteral("Your key is stored, but an older copy of it is left in a locked keyring — unlock "
                                                   "that keyring, then press Revalidate in Settings to remove it."));
    EXPECT_EQ(*waitForTask(keychain.read()), std::optional<QString>(QStringLiteral("sk-new")));
    step.advance();
    EXPECT_NE(bed.onboarding->currentStep(), OnboardingStep::apiKey);

    ASSERT_TRUE(second.unlock());
    EXPECT_TRUE(waitForTask(keychain.remove()).ok());
    EXPECT_EQ(KeyringItems::find({{QStringLiteral("user"), keychain.account()}, {QStringLiteral("server"), keychain.service()}}).size(), 0);
}
