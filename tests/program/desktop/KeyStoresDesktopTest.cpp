// The desktop's two key stores as the program assembles them, each case on a private session bus
// of its own: the real gnome-keyring and a stand-in for KWallet's daemon, on a Plasma 5 session and
// on another desktop. Where a key was saved, what a read finds once the other store starts, what a
// removal leaves, and which store is started. Run under scripts/headless-desktop.
#include "BuildInfo.h"
#include "app/KeyringText.h"
#include "app/KeychainStore.h"
#include "platform/KeyStore.h"
#include "platform/linux/KWalletSecretStore.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "settings/APIKeyFieldModel.h"
#include "support/BusMonitor.h"
#include "support/KWalletStandIn.h"
#include "support/KeyringItems.h"
#include "support/LoginKeyringLock.h"
#include "support/PrivateHome.h"
#include "support/PrivateKeyringDaemon.h"
#include "support/PrivateSessionBus.h"
#include "support/QtPrinters.h"
#include "support/WaitForTask.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
const QString service = QString::fromLatin1(BuildInfo::appId);
const QString account = KeychainStore::apiKeyAccount;
// Where the key sits in the wallet: folder = service, entry = account.
const QString place = service + QLatin1Char('/') + account;
const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");
const QString caseVariable = QStringLiteral("LUMKO_KEY_STORES_CASE");

// Runs `test` in a child on a bus of its own, as case `index` of its table.
bool inChild(const char *test, int index, bool plasma5, const QList<PrivateSessionBus::Service> &services = {})
{
    if (PrivateSessionBus::isChild())
        return true;
    QTemporaryDir home;
    QList<std::pair<QString, QString>> variables = PrivateHome::desktopVariables(home.path(), plasma5);
    variables << std::pair(caseVariable, QString::number(index));
    EXPECT_EQ(PrivateSessionBus::run(QStringLiteral("KeyStoresDesktopTest.") + QLatin1String(test), variables, services), 0)
        << "case " << index << ": the run did not end, or ended badly";
    return false;
}

int caseIndex() { return qEnvironmentVariableIntValue(caseVariable.toLatin1().constData()); }

// Lumko's copies in the Secret Service, by their secrets.
QStringList secretServiceCopies()
{
    QStringList secrets;
    for (const KeyringItem &item : KeyringItems::find({{QStringLiteral("server"), service}, {QStringLiteral("user"), account}}))
        secrets << QString::fromUtf8(item.secret);
    return secrets;
}

// Files `key` in the Secret Service with the README's line, as a user does.
void fileInSecretService(const QString &key)
{
    const auto failure = KeyringItems::runSecretTool(
        QStringLiteral("secret-tool store --label=%1 xdg:schema org.qt.keychain user %2 server %1 type plaintext").arg(service, account),
        key.toUtf8());
    ASSERT_EQ(failure, std::nullopt) << *failure;
}

// Both stores, either of which a case starts when it says.
struct Stores
{
    PrivateKeyringDaemon keyring;
    KWalletStandIn wallet;

    bool start(KeyStore store) { return store == KeyStore::kwallet ? wallet.start() : keyring.start(); }
    QStringList copies(KeyStore store)
    {
        if (store == KeyStore::secretService)
            return secretServiceCopies();
        return wallet.passwords.contains(place) ? QStringList{wallet.passwords.value(place)} : QStringList();
    }
};

KeyStore otherThan(KeyStore store) { return store == KeyStore::kwallet ? KeyStore::secretService : KeyStore::kwallet; }

struct SaveCase
{
    const char *name;
    bool plasma5;
    KeyStore first; // the one store running at the save
};
const SaveCase saveCases[] = {
    {"Plasma 5, KWallet first", true, KeyStore::kwallet},
    {"Plasma 5, the Secret Service first", true, KeyStore::secretService},
    {"another desktop, the Secret Service first", false, KeyStore::secretService},
    {"another desktop, KWallet first", false, KeyStore::kwallet},
};
} // namespace

// A key saved while only one store runs is read once the other store starts too, whichever is the
// desktop's own; the next save puts the key in the desktop's own store and leaves no copy in the
// other (one key is one key).
TEST(KeyStoresDesktopTest, ASavedKeyIsReadAfterTheOtherStoreStartsAndTheNextSaveLeavesOneCopy)
{
    if (!PrivateSessionBus::isChild()) {
        for (int i = 0; i < int(std::size(saveCases)); ++i) {
            SCOPED_TRACE(saveCases[i].name);
            inChild("ASavedKeyIsReadAfterTheOtherStoreStartsAndTheNextSaveLeavesOneCopy", i, saveCases[i].plasma5);
        }
        return;
    }
    const SaveCase &c = saveCases[caseIndex()];
    SCOPED_TRACE(c.name);
    const KeyStore own = c.plasma5 ? KeyStore::kwallet : KeyStore::secretService;
    const KeyStore second = otherThan(c.first);
    const QString firstKey = QStringLiteral("sk-saved-while-one-store-ran");
    const QString newKey = QStringLiteral("sk-saved-while-both-run");

    Stores stores;
    ASSERT_TRUE(stores.start(c.first));
    const PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);
    const auto saved = waitForTask(keychain.save(firstKey));
    ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();
    EXPECT_EQ(stores.copies(c.first), QStringList{firstKey});

    ASSERT_TRUE(stores.start(second));
    const auto read = waitForTask(keychain.read());
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    EXPECT_EQ(*read, std::optional<QString>(firstKey));

    const auto savedAgain = waitForTask(keychain.save(newKey));
    ASSERT_TRUE(savedAgain.ok()) << savedAgain.error().description().toStdString();
    EXPECT_FALSE(savedAgain->olderCopyLeft);
    EXPECT_EQ(stores.copies(own), QStringList{newKey});
    EXPECT_EQ(stores.copies(otherThan(own)), QStringList());
    const auto readAgain = waitForTask(keychain.read());
    ASSERT_TRUE(readAgain.ok()) << readAgain.error().description().toStdString();
    EXPECT_EQ(*readAgain, std::optional<QString>(newKey));
}

namespace {
enum class Hold { none, walletRefuses, secretServiceLocked };
struct CopyCase
{
    const char *name;
    bool plasma5;
    Hold hold;
    std::optional<KeyStore> left; // the store whose copy stays
};
const CopyCase copyCases[] = {
    {"Plasma 5, both removable", true, Hold::none, std::nullopt},
    {"another desktop, both removable", false, Hold::none, std::nullopt},
    {"Plasma 5, the Secret Service's copy locked", true, Hold::secretServiceLocked, KeyStore::secretService},
    {"another desktop, the wallet refuses", false, Hold::walletRefuses, KeyStore::kwallet},
};
} // namespace

// With a copy of the key in each store, a removal removes both, or fails naming the store whose
// copy is left; a save beside a copy that cannot be removed is stored and says where the copy is.
TEST(KeyStoresDesktopTest, ARemovalRemovesTheCopyInEachStoreOrSaysWhichIsLeft)
{
    if (!PrivateSessionBus::isChild()) {
        for (int i = 0; i < int(std::size(copyCases)); ++i) {
            SCOPED_TRACE(copyCases[i].name);
            inChild("ARemovalRemovesTheCopyInEachStoreOrSaysWhichIsLeft", i, copyCases[i].plasma5);
        }
        return;
    }
    const CopyCase &c = copyCases[caseIndex()];
    SCOPED_TRACE(c.name);
    const QString walletKey = QStringLiteral("sk-in-the-wallet");
    const QString keyringKey = QStringLiteral("sk-in-the-secret-service");
    Stores stores;
    ASSERT_TRUE(stores.start(KeyStore::secretService));
    ASSERT_TRUE(stores.start(KeyStore::kwallet));
    const PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);

    stores.wallet.passwords.insert(place, walletKey);
    ASSERT_NO_FATAL_FAILURE(fileInSecretService(keyringKey));
    std::optional<LoginKeyringLock> lock;
    if (c.hold == Hold::secretServiceLocked)
        lock.emplace();
    if (c.hold == Hold::walletRefuses)
        stores.wallet.setMode(KWalletStandIn::Mode::removeRefused);

    if (c.left) {
        // The settings' emptied field and Return say which copy is left, and how to remove it.
        APIKeyFieldModel field(keychain, [](QString) -> QCoro::Task<KeyValidationResult> { co_return KeyValidationResult::valid; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return field.storedKey().has_value(); }, 30000));
        field.setRawKey(QString());
        field.commit(APIKeyFieldModel::CommitTrigger::returnKey);
        ASSERT_TRUE(QTest::qWaitFor([&] { return field.keyringProblem().has_value(); }, 30000));
        const QString store = *c.left == KeyStore::kwallet ? QStringLiteral("KWallet") : QStringLiteral("your Secret Service keyring");
        EXPECT_TRUE(field.keyringProblem()->startsWith(QStringLiteral("The key was not removed — ") + store + QStringLiteral(" refused (")))
            << field.keyringProblem()->toStdString();
        EXPECT_TRUE(field.keyringProblem()->endsWith(QStringLiteral("Unlock it, then press Return again.")))
            << field.keyringProblem()->toStdString();
    }
    const auto removed = waitForTask(keychain.remove());
    if (!c.left) {
        EXPECT_TRUE(removed.ok()) << removed.error().description().toStdString();
        EXPECT_EQ(stores.copies(KeyStore::kwallet), QStringList());
        EXPECT_EQ(stores.copies(KeyStore::secretService), QStringList());
        const auto read = waitForTask(keychain.read());
        ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
        EXPECT_EQ(*read, std::nullopt);
        return;
    }
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().code(), int(KeyringErrorCode::accessDenied)) << removed.error().description().toStdString();
    EXPECT_EQ(KeyStoreError::of(removed.error()), c.left);
    const QString name = *c.left == KeyStore::kwallet ? QStringLiteral("KWallet") : QStringLiteral("Secret Service keyring");
    EXPECT_TRUE(removed.error().detail().startsWith(name + QLatin1Char(':'))) << removed.error().detail().toStdString();
    // The copy that could go went.
    EXPECT_EQ(stores.copies(otherThan(*c.left)), QStringList());
    if (c.hold == Hold::walletRefuses) {
        EXPECT_EQ(stores.copies(KeyStore::kwallet), QStringList{walletKey});
    }

    // A read does not take the copy left behind a lock for no key.
    if (c.hold == Hold::secretServiceLocked) {
        const auto read = waitForTask(keychain.read());
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code(), int(KeyringErrorCode::accessDenied));
        EXPECT_EQ(KeyStoreError::of(read.error()), KeyStore::secretService);
    }

    // A save is stored, and says where the copy it could not remove is left.
    const QString newKey = QStringLiteral("sk-new-beside-a-copy-left");
    if (c.hold == Hold::walletRefuses)
        stores.wallet.passwords.insert(place, walletKey);
    else
        stores.wallet.passwords.remove(place);
    const auto saved = waitForTask(keychain.save(newKey));
    ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();
    ASSERT_TRUE(saved->olderCopyLeft);
    const QString where = *c.left == KeyStore::kwallet ? QStringLiteral("KWallet") : QStringLiteral("your Secret Service keyring");
    EXPECT_EQ(KeyringText::olderCopyLeft(*saved->olderCopyLeft, QStringLiteral("Revalidate")),
              QStringLiteral("Your key is stored, but an older copy of it is left in %1, which is locked or refused — unlock it, then "
                             "press Revalidate to remove it.")
                  .arg(where));
}

// A Plasma 5 session where the bus can start both KWallet and gnome-keyring and neither runs yet:
// Lumko's start starts neither, a save starts KWallet alone and the key is there.
TEST(KeyStoresDesktopTest, OnPlasma5WithBothStoresStartableTheKeyGoesToKWalletAndNoKeyringStarts)
{
    if (!PrivateSessionBus::isChild()) {
        QTemporaryDir runs; // the keyring's sockets, and a mark left when the bus starts it
        const QString marker = runs.filePath(QStringLiteral("keyring-started"));
        // Started services keep no output of the test's open, and end by themselves should they
        // outlive the bus.
        const QList<PrivateSessionBus::Service> services{
            {secretServiceName, QStringLiteral("touch '%1'\nexec timeout 120 gnome-keyring-daemon --start --foreground --components=secrets "
                                               "--control-directory='%2' >/dev/null 2>&1")
                                    .arg(marker, runs.path())},
            {KWalletSecretStore::busName,
             QStringLiteral("exec timeout 300 '%1' >/dev/null 2>&1").arg(QStringLiteral(LUMKO_KWALLET_STAND_IN))},
        };
        inChild("OnPlasma5WithBothStoresStartableTheKeyGoesToKWalletAndNoKeyringStarts", 0, true, services);
        EXPECT_FALSE(QFile::exists(marker)) << "gnome-keyring was started";
        return;
    }
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_FALSE(bus->isServiceRegistered(secretServiceName).value());
    ASSERT_FALSE(bus->isServiceRegistered(KWalletSecretStore::busName).value());
    ASSERT_TRUE(bus->activatableServiceNames().value().contains(secretServiceName));

    const PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);
    const QString key = QStringLiteral("sk-typed-on-a-fresh-plasma-session");
    const auto saved = waitForTask(keychain.save(key));
    ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();
    EXPECT_FALSE(saved->olderCopyLeft);

    // KWallet itself holds it.
    KWalletSecretStore wallet(10s);
    const auto inWallet = waitForTask(wallet.read(service, account));
    ASSERT_TRUE(inWallet.ok()) << inWallet.error().description().toStdString();
    EXPECT_EQ(*inWallet, std::optional<QByteArray>(key.toUtf8()));
    const auto read = waitForTask(keychain.read());
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    EXPECT_EQ(*read, std::optional<QString>(key));
    EXPECT_FALSE(bus->isServiceRegistered(secretServiceName).value());
}

namespace {
struct QuietCase
{
    const char *name;
    bool plasma5; // the other store: the Secret Service on Plasma 5, KWallet elsewhere
};
const QuietCase quietCases[] = {
    {"another desktop, KWallet beside it", false},
    {"Plasma 5, a locked Secret Service beside it", true},
};
const QString settledMark = QStringLiteral("/com/quistavel/Lumko/Test/Settled");
} // namespace

// A store the desktop does not use for keys runs and holds nothing of Lumko's (KWallet started by a
// KDE program on another desktop; a locked Secret Service on Plasma 5): a read that finds no key, a
// save and a removal never open or unlock it, and say nothing of it.
TEST(KeyStoresDesktopTest, TheStoreTheUserDoesNotUseIsNeverMadeToPrompt)
{
    if (!PrivateSessionBus::isChild()) {
        for (int i = 0; i < int(std::size(quietCases)); ++i) {
            SCOPED_TRACE(quietCases[i].name);
            inChild("TheStoreTheUserDoesNotUseIsNeverMadeToPrompt", i, quietCases[i].plasma5);
        }
        return;
    }
    const QuietCase &c = quietCases[caseIndex()];
    SCOPED_TRACE(c.name);
    Stores stores;
    ASSERT_TRUE(stores.start(KeyStore::secretService));
    ASSERT_TRUE(stores.start(KeyStore::kwallet));
    stores.wallet.passwords.insert(QStringLiteral("Another program/its entry"), QStringLiteral("not Lumko's"));
    std::optional<LoginKeyringLock> lock;
    if (c.plasma5)
        lock.emplace();
    BusMonitor monitor({QStringLiteral("destination='org.freedesktop.secrets'"), QStringLiteral("type='signal',interface='com.quistavel.Lumko.Test'")});
    ASSERT_TRUE(monitor.isMonitoring());
    const PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);

    const auto read = waitForTask(keychain.read());
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    EXPECT_EQ(*read, std::nullopt);
    const auto saved = waitForTask(keychain.save(QStringLiteral("sk-in-the-desktops-own-store")));
    ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();
    EXPECT_FALSE(saved->olderCopyLeft);
    EXPECT_FALSE(saved->storedAside);
    const auto removed = waitForTask(keychain.remove());
    EXPECT_TRUE(removed.ok()) << removed.error().description().toStdString();

    if (c.plasma5) {
        ASSERT_TRUE(monitor.settle(settledMark));
        const QStringList asked = monitor.messages();
        EXPECT_FALSE(asked.filter(QStringLiteral(".SearchItems")).isEmpty()) << "the Secret Service was not asked at all";
        EXPECT_TRUE(asked.filter(QStringLiteral(".Unlock")).isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(asked.filter(QStringLiteral("Prompt")).isEmpty()) << asked.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(LoginKeyringLock::isLocked());
    } else {
        EXPECT_TRUE(stores.wallet.calls().contains(QStringLiteral("folderDoesNotExist"))) << "KWallet was not asked at all";
        EXPECT_TRUE(stores.wallet.calls().filter(QStringLiteral("open")).isEmpty()) << stores.wallet.calls().join(QLatin1Char(' ')).toStdString();
    }
}

namespace {
struct AsideCase
{
    const char *name;
    bool plasma5;
    KeyStore aside; // the one store running at the save
    const char *line;
};
const AsideCase asideCases[] = {
    {"Plasma 5, KWallet away", true, KeyStore::secretService,
     "Your key is stored in your Secret Service keyring, because KWallet isn't running."},
    {"another desktop, no Secret Service", false, KeyStore::kwallet,
     "Your key is stored in KWallet, because no Secret Service keyring is running."},
};
} // namespace

// A key typed in Settings while the desktop's own store is away goes to the other store, and the
// line under the field says so; once the desktop's own store is back holding an older key, a read
// gives the key saved last.
TEST(KeyStoresDesktopTest, AKeySavedWhileTheDesktopsOwnStoreIsAwayIsSaidAndReadBeforeAnOlderOne)
{
    if (!PrivateSessionBus::isChild()) {
        for (int i = 0; i < int(std::size(asideCases)); ++i) {
            SCOPED_TRACE(asideCases[i].name);
            inChild("AKeySavedWhileTheDesktopsOwnStoreIsAwayIsSaidAndReadBeforeAnOlderOne", i, asideCases[i].plasma5);
        }
        return;
    }
    const AsideCase &c = asideCases[caseIndex()];
    SCOPED_TRACE(c.name);
    const QString olderKey = QStringLiteral("sk-older-in-the-desktops-own-store");
    const QString newKey = QStringLiteral("sk-typed-while-it-was-away");
    Stores stores;
    ASSERT_TRUE(stores.start(c.aside));
    const PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);

    APIKeyFieldModel field(keychain, [](QString) -> QCoro::Task<KeyValidationResult> { co_return KeyValidationResult::valid; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.storedKey().has_value(); }, 30000));
    field.setRawKey(newKey);
    field.commit(APIKeyFieldModel::CommitTrigger::returnKey);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.state() == APIKeyFieldModel::State::verified; }, 30000));
    EXPECT_EQ(field.keyringProblem(), std::optional<QString>(QString::fromUtf8(c.line)));
    EXPECT_EQ(stores.copies(c.aside), QStringList{newKey});

    const KeyStore own = otherThan(c.aside);
    ASSERT_TRUE(stores.start(own));
    if (own == KeyStore::kwallet)
        stores.wallet.passwords.insert(place, olderKey);
    else
        ASSERT_NO_FATAL_FAILURE(fileInSecretService(olderKey));
    const auto read = waitForTask(keychain.read());
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    EXPECT_EQ(*read, std::optional<QString>(newKey));
}
