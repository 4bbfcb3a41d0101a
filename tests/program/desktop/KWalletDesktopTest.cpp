// A Plasma 5 desktop whose key store is KWallet's own: a stand-in for KWallet's daemon on a
// private session bus with no Secret Service, the environment of a Plasma 5 session, and the
// program's own keyring assembly under the settings window. KWallet starts only after Lumko first
// asked; then the key stored by an earlier build is read, a new key is saved, read and removed, in
// the wallet KWallet names, and Lumko keeps running. Run under scripts/headless-desktop.
#include "BuildInfo.h"
#include "app/KeyringText.h"
#include "app/KeychainStore.h"
#include "platform/linux/SecretServiceStore.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "settings/APIAuthSection.h"
#include "settings/APIKeyFieldModel.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsView.h"
#include "support/KWalletStandIn.h"
#include "support/NoKeyringSession.h"
#include "support/PrivateHome.h"
#include "support/QtPrinters.h"
#include "support/SettingsTestBed.h"
#include "support/WaitForTask.h"
#include "widgets/BalancedLabel.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
const QString olderKey = QStringLiteral("sk-stored-by-an-earlier-build");
const QString newKey = QStringLiteral("sk-typed-on-plasma-0123456789");
// Where QtKeychain's KWallet backend filed the key: folder = the app id, entry = the account.
const QString place = QString::fromLatin1(BuildInfo::appId) + QLatin1Char('/') + KeychainStore::apiKeyAccount;
} // namespace

TEST(KWalletDesktopTest, ThePlasmaKeyStoreHoldsTheKeyLumkoSavesReadsAndRemovesAndLumkoKeepsRunning)
{
    if (!NoKeyringSession::isChild()) {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        QTemporaryDir home;
        const QList<std::pair<QString, QString>> variables = PrivateHome::desktopVariables(home.path(), true);
        EXPECT_EQ(NoKeyringSession::run(QStringLiteral("KWalletDesktopTest.ThePlasmaKeyStoreHoldsTheKeyLumkoSavesReadsAndRemovesAndLumkoKeepsRunning"),
                                        variables),
                  0)
            << "the run did not end, or ended badly";
        // The key went into the wallet only.
        EXPECT_EQ(PrivateHome::filesHolding(home.path(), newKey.toUtf8()), QStringList());
        return;
    }

    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_FALSE(bus->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value());

    // With KWallet answering as Lumko starts, the Secret Service's store still never turns to it: the
    // key has one place.
    PlatformServices platform;
    {
        KWalletStandIn early;
        ASSERT_TRUE(early.start());
        platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
        SecretServiceStore secretService(10s);
        EXPECT_FALSE(waitForTask(secretService.read(QString::fromLatin1(BuildInfo::appId), KeychainStore::apiKeyAccount)).ok());
        EXPECT_EQ(early.calls(), QStringList());
    }
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);

    // Opened before KWallet runs: no keyring is there, and the settings say so.
    SettingsTestBed bed;
    SettingsServices services = bed.services();
    services.keychain = keychain;
    SettingsView view(services);
    ASSERT_NO_FATAL_FAILURE(showActive(view));
    APIAuthSection *row = view.apiAuthSection();
    QLineEdit *field = row->keyField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->problemLabel()->isVisible(); }, 30000));
    EXPECT_EQ(row->problemLabel()->text(), KeyringText::noKeyring() + QStringLiteral(" — start one, then press Revalidate."));

    // KWallet starts, holding the key an earlier build stored through QtKeychain: Revalidate reads it.
    KWalletStandIn wallet;
    ASSERT_TRUE(wallet.start());
    wallet.passwords.insert(place, olderKey);
    row->revalidateButton()->setFocus();
    QTest::keyClick(row->revalidateButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->model().state() == APIKeyFieldModel::State::verified; }, 30000));
    EXPECT_EQ(field->text(), olderKey);
    EXPECT_FALSE(row->problemLabel()->isVisible());

    // A save lands in the wallet, and a read finds it.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, newKey);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wallet.passwords.value(place) == newKey; }, 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->model().state() == APIKeyFieldModel::State::verified; }, 30000));
    const auto read = waitForTask(keychain.read());
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    EXPECT_EQ(*read, std::optional<QString>(newKey));

    // An emptied field removes it.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wallet.passwords.contains(place); }, 30000));
    const auto gone = waitForTask(keychain.read());
    ASSERT_TRUE(gone.ok());
    EXPECT_EQ(*gone, std::nullopt);

    // Only the wallet KWallet names was opened, and all that was opened was closed.
    QStringList otherWallets = wallet.calls().filter(QStringLiteral("open "));
    otherWallets.removeAll(QStringLiteral("open ") + KWalletStandIn::walletName);
    EXPECT_EQ(otherWallets, QStringList());
    EXPECT_TRUE(QTest::qWaitFor([&] { return wallet.openHandles() == 0; }, 10000));
    EXPECT_FALSE(row->problemLabel()->isVisible()) << row->problemLabel()->text().toStdString();
}
