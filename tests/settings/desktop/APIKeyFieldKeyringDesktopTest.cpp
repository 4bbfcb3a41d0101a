// The key field over the desktop's real keyring (scripts/headless-desktop): locked and unlocked,
// and halted so that it answers nothing.
#include "app/KeychainStore.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "settings/APIKeyFieldModel.h"
#include "support/FrozenKeyring.h"
#include "support/LoginKeyringLock.h"
#include "support/WaitForTask.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Never asked: a key that was not read is never checked.
QCoro::Task<KeyValidationResult> noCheck(QString) { co_return KeyValidationResult::unknown; }
QCoro::Task<KeyValidationResult> accepts(QString) { co_return KeyValidationResult::valid; }

QString uniqueService() { return QStringLiteral("com.quistavel.Lumko.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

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

// A keyring that stops answering (halted, as a hung one is): a key the service accepted whose
// write then timed out is said as not answered, never as refused, and so is a read; once the
// keyring goes on, the field works again.
TEST(APIKeyFieldKeyringDesktopTest, AKeyringThatDoesNotAnswerIsSaidSoNeverAsARefusal)
{
    QtKeychainSecretStore secrets(2s);
    const KeychainStore keychain(secrets, uniqueService(), KeychainStore::apiKeyAccount);
    auto model = std::make_unique<APIKeyFieldModel>(keychain, accepts);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isReadingKeyring(); }, 30000));
    ASSERT_FALSE(model->keyringProblem());
    {
        FrozenKeyring frozen;
        ASSERT_TRUE(frozen.isFrozen());
        model->setRawKey(QStringLiteral("sk-while-frozen"));
        model->commit();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->keyringProblem().has_value(); }, 30000));
        EXPECT_EQ(*model->keyringProblem(),
                  QStringLiteral("Your keyring did not answer, so the key may not be stored — press Revalidate to try again."));
        EXPECT_EQ(model->state(), APIKeyFieldModel::State::unverified);

        const auto reading = readField(keychain);
        EXPECT_EQ(reading->keyringProblem(),
                  std::optional<QString>(QStringLiteral("Your keyring did not answer — press Revalidate to try again.")));
    }
    // Going on, the keyring may still take the late write; either way the field works again.
    model->revalidate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->state() == APIKeyFieldModel::State::verified; }, 30000));
    EXPECT_EQ(model->keyringProblem(), std::nullopt);
    EXPECT_EQ(*waitForTask(keychain.read()), std::optional<QString>(QStringLiteral("sk-while-frozen")));
    EXPECT_TRUE(waitForTask(keychain.remove()).ok());
}
