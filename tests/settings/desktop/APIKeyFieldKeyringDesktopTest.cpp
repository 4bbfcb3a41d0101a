// The key field over the desktop's real keyring (scripts/headless-desktop), locked and unlocked.
#include "app/KeychainStore.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "settings/APIKeyFieldModel.h"
#include "support/LoginKeyringLock.h"
#include "support/WaitForTask.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Never asked: a key that was not read is never checked.
QCoro::Task<KeyValidationResult> noCheck(QString) { co_return KeyValidationResult::unknown; }

std::unique_ptr<APIKeyFieldModel> readField(const KeychainStore &keychain)
{
    auto model = std::make_unique<APIKeyFieldModel>(keychain, noCheck);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isReadingKeyring(); }, 30000));
    return model;
}
} // namespace

TEST(APIKeyFieldKeyringDesktopTest, ALockedKeyringSaysSoAndNeverShowsAnEmptyFieldAsTheStoredKey)
{
    QtKeychainSecretStore secrets(10s);
    const KeychainStore keychain(secrets, QStringLiteral("com.quistavel.Lumko.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                                 KeychainStore::apiKeyAccount);
    ASSERT_TRUE(waitForTask(keychain.save(QStringLiteral("sk-in-the-keyring"))).ok());
    {
        LoginKeyringLock lock;
        ASSERT_TRUE(LoginKeyringLock::isLocked());
        const auto locked = readField(keychain);
        ASSERT_TRUE(locked->keyringProblem()) << "a locked keyring read as no key";
        EXPECT_TRUE(locked->keyringProblem()->contains(QStringLiteral("locked")))
            << locked->keyringProblem()->toStdString();
        EXPECT_EQ(locked->rawKey(), QString());
        ASSERT_TRUE(lock.unlock());
    }
    const auto unlocked = readField(keychain);
    EXPECT_FALSE(unlocked->keyringProblem());
    EXPECT_EQ(unlocked->rawKey(), QStringLiteral("sk-in-the-keyring"));
    EXPECT_EQ(unlocked->state(), APIKeyFieldModel::State::verified);
    EXPECT_TRUE(waitForTask(keychain.remove()).ok());
}
