// The key field over the desktop's real keyring (scripts/headless-desktop): locked and unlocked,
// with a second keyring holding an older copy of the key, and halted so that it answers nothing;
// and the settings window's field, with real keys, over a keyring that was locked when the window
// opened.
#include "app/KeychainStore.h"
#include "platform/linux/SecretServiceStore.h"
#include "settings/APIAuthSection.h"
#include "settings/APIKeyFieldModel.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsView.h"
#include "support/FrozenKeyring.h"
#include "support/KeyringItems.h"
#include "support/LoginKeyringLock.h"
#include "support/QtPrinters.h"
#include "support/SecondKeyring.h"
#include "support/SettingsTestBed.h"
#include "support/WaitForTask.h"
#include "widgets/BalancedLabel.h"

#include <QLineEdit>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// Never asked: a key that was not read is never checked.
QCoro::Task<KeyValidationResult> noCheck(QString) { co_return KeyValidationResult::unknown; }
QCoro::Task<KeyValidationResult> accepts(QString) { co_return KeyValidationResult::valid; }

QString uniqueService() { return QStringLiteral("com.quistavel.Lumko.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

std::unique_ptr<APIKeyFieldModel> readField(const KeychainStore &keychain, APIKeyFieldModel::KeyCheck check = noCheck)
{
    auto model = std::make_unique<APIKeyFieldModel>(keychain, std::move(check));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->isReadingKeyring(); }, 30000));
    return model;
}

// Every item of the key, whoever filed it and in whichever keyring.
QMap<QString, QString> itemsOf(const KeychainStore &keychain)
{
    return {{QStringLiteral("user"), keychain.account()}, {QStringLiteral("server"), keychain.service()}};
}
} // namespace

// The key shown, with a keyring holding it locked (the login keyring, locked after the key was read,
// or a second one with an older copy), then the emptied field's Return: the removal is said as refused, the key still counts as
// stored, and Return once unlocked removes every copy.
TEST(APIKeyFieldKeyringDesktopTest, ARemovalALockedKeyringDidNotMakeIsSaidAsRefusedAndReturnAfterUnlockingMakesIt)
{
    for (const bool inSecondKeyring : {false, true}) {
        SCOPED_TRACE(inSecondKeyring ? "an older copy in a second keyring" : "the login keyring");
        SecretServiceStore secrets(10s);
        const KeychainStore keychain(secrets, uniqueService(), KeychainStore::apiKeyAccount);
        ASSERT_TRUE(waitForTask(keychain.save(QStringLiteral("sk-in-the-keyring"))).ok());
        SecondKeyring second;
        if (inSecondKeyring) {
            ASSERT_TRUE(second.fileKey(keychain.service(), keychain.account(), "sk-older"));
            second.lock();
        }
        const auto model = readField(keychain);
        ASSERT_EQ(model->rawKey(), QStringLiteral("sk-in-the-keyring"));

        std::optional<LoginKeyringLock> loginLock;
        if (!inSecondKeyring)
            loginLock.emplace();
        model->setRawKey(QString());
        model->commit(APIKeyFieldModel::CommitTrigger::returnKey);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->keyringProblem().has_value(); }, 30000)) << "a removal said nothing";
        const QString line = *model->keyringProblem();
        EXPECT_TRUE(line.startsWith(QStringLiteral("The key was not removed — the keyring refused ("))) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral(". Unlock it, then press Return again."))) << line.toStdString();
        EXPECT_EQ(model->storedKey(), QStringLiteral("sk-in-the-keyring"));

        if (inSecondKeyring) {
            ASSERT_TRUE(second.unlock());
        } else {
            ASSERT_TRUE(loginLock->unlock());
        }
        model->commit(APIKeyFieldModel::CommitTrigger::returnKey);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->storedKey() == QString(); }, 30000)) << "Return after unlocking removed nothing";
        EXPECT_EQ(model->keyringProblem(), std::nullopt);
        EXPECT_EQ(KeyringItems::find(itemsOf(keychain)).size(), 0);
    }
}

// An older copy of the key in a second, locked keyring, then a new key saved in the field: stored
// and verified (a read returns it), the line says the copy is left and how to remove it, and once
// that keyring is unlocked Revalidate removes it.
TEST(APIKeyFieldKeyringDesktopTest, ASaveBesideAnOlderCopyInALockedKeyringIsStoredAndSaysTheCopyIsLeft)
{
    SecretServiceStore secrets(10s);
    const KeychainStore keychain(secrets, uniqueService(), KeychainStore::apiKeyAccount);
    SecondKeyring second;
    ASSERT_TRUE(second.fileKey(keychain.service(), keychain.account(), "sk-older"));
    second.lock();
    const auto model = readField(keychain, accepts);
    model->setRawKey(QStringLiteral("sk-new"));
    model->commit(APIKeyFieldModel::CommitTrigger::returnKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->state() != APIKeyFieldModel::State::checking; }, 30000));
    EXPECT_EQ(model->state(), APIKeyFieldModel::State::verified);
    EXPECT_EQ(model->keyringProblem(), std::optional<QString>(QStringLiteral("Your key is stored, but an older copy of it is left in a "
                                                                             "locked keyring — unlock that keyring, then press Revalidate "
                                                                             "to remove it.")));
    EXPECT_EQ(*waitForTask(keychain.read()), std::optional<QString>(QStringLiteral("sk-new")));

    ASSERT_TRUE(second.unlock());
    model->revalidate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->state() != APIKeyFieldModel::State::checking; }, 30000));
    EXPECT_EQ(model->state(), APIKeyFieldModel::State::verified);
    EXPECT_EQ(model->keyringProblem(), std::nullopt);
    const auto items = KeyringItems::find(itemsOf(keychain));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].secret, QByteArray("sk-new"));
    EXPECT_TRUE(waitForTask(keychain.remove()).ok());
}

// A key typed and Return while the keyring is held up (halted), then the field emptied and Return
// before it answers: once it goes on, the keyring holds no key, the field knows it, and Revalidate
// on the empty field stores nothing.
TEST(APIKeyFieldKeyringDesktopTest, AFieldEmptiedWhileAHeldUpKeyringStoresAKeyEndsWithNoKey)
{
    SecretServiceStore secrets(30s);
    const KeychainStore keychain(secrets, uniqueService(), KeychainStore::apiKeyAccount);
    ASSERT_TRUE(waitForTask(keychain.save(QStringLiteral("sk-old"))).ok());
    const auto model = readField(keychain, accepts);
    ASSERT_EQ(model->rawKey(), QStringLiteral("sk-old"));
    {
        FrozenKeyring frozen;
        ASSERT_TRUE(frozen.isFrozen());
        model->setRawKey(QStringLiteral("sk-new"));
        model->commit(APIKeyFieldModel::CommitTrigger::returnKey);
        QTest::qWait(0); // the accepted key's save begins
        model->setRawKey(QString());
        model->commit(APIKeyFieldModel::CommitTrigger::returnKey);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->storedKey() == QString(); }, 60000)) << "the field believes a key is stored";
    EXPECT_EQ(model->keyringProblem(), std::nullopt);
    EXPECT_EQ(KeyringItems::find(itemsOf(keychain)).size(), 0);
    model->revalidate();
    EXPECT_EQ(model->state(), APIKeyFieldModel::State::unverified);
    EXPECT_EQ(*waitForTask(keychain.read()), std::nullopt) << "Revalidate on the empty field stored the removed key";
}

TEST(APIKeyFieldKeyringDesktopTest, ALockedKeyringSaysSoAndNeverShowsAnEmptyFieldAsTheStoredKey)
{
    SecretServiceStore secrets(10s);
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
    SecretServiceStore secrets(2s);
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

// Opened on a locked keyring, the window's key field is empty: neither the keyboard leaving it nor
// Return removes the key it could not read. Unlocked, "Revalidate" reads the key and the field
// shows it; leaving the field and Return keep it stored, and only emptying the field removes it.
TEST(APIKeyFieldKeyringDesktopTest, AKeyThatCouldNotBeReadIsShownOnceReadAndOnlyAFieldTheUserEmptiedRemovesIt)
{
    SecretServiceStore secrets(10s);
    const KeychainStore keychain(secrets, uniqueService(), KeychainStore::apiKeyAccount);
    const QString key = QStringLiteral("sk-in-the-keyring");
    ASSERT_TRUE(waitForTask(keychain.save(key)).ok());
    auto storedKey = [&] {
        const auto read = waitForTask(keychain.read());
        EXPECT_TRUE(read.ok());
        return read.ok() ? *read : std::nullopt;
    };

    SettingsTestBed bed;
    SettingsServices services = bed.services();
    services.keychain = keychain;
    LoginKeyringLock lock;
    ASSERT_TRUE(LoginKeyringLock::isLocked());
    SettingsView view(services);
    ASSERT_NO_FATAL_FAILURE(showActive(view));
    APIAuthSection *row = view.apiAuthSection();
    QLineEdit *field = row->keyField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->model().isReadingKeyring(); }, 30000));
    ASSERT_TRUE(row->model().keyringProblem());
    EXPECT_TRUE(row->model().keyringProblem()->contains(QStringLiteral("locked")));
    EXPECT_EQ(field->text(), QString());
    ASSERT_TRUE(lock.unlock());

    auto leaveField = [&] {
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 5000));
        QTest::keyClick(field, Qt::Key_Tab);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field->hasFocus(); }, 5000));
    };
    leaveField();
    EXPECT_EQ(storedKey(), key);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(row->problemLabel()->text(),
              QStringLiteral("Your stored key couldn’t be read, so nothing was removed — press Revalidate to read it again."));
    EXPECT_EQ(storedKey(), key);

    row->revalidateButton()->setFocus();
    QTest::keyClick(row->revalidateButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->model().state() == APIKeyFieldModel::State::verified; }, 30000));
    EXPECT_EQ(field->text(), key);
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(row->problemLabel()->isVisible());

    leaveField();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(storedKey(), key);

    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QString());
    leaveField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !storedKey().has_value(); }, 30000)) << "a field the user emptied kept the key";
}
