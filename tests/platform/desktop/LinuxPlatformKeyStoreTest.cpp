// Lumko's start asks no key store anything: on a session whose bus can start a gnome-keyring that
// does not run yet, assembling the platform sends nothing to the Secret Service nor to KWallet, and
// starts no keyring. The first key call starts it, on a Plasma 5 session too, whose own store is
// KWallet but whose bus here has none. Run under scripts/headless-desktop.
#include "app/KeychainStore.h"
#include "platform/SecretStore.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "support/BusMonitor.h"
#include "support/NoKeyringSession.h"
#include "support/PrivateHome.h"
#include "support/WaitForTask.h"

#include <QTemporaryDir>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

#include <gtest/gtest.h>

namespace {
const QString secrets = QStringLiteral("org.freedesktop.secrets");
const QString startedMark = QStringLiteral("/com/quistavel/Lumko/Test/Started");
} // namespace

TEST(LinuxPlatformKeyStoreTest, StartingAsksNoKeyStoreAndTheFirstKeyCallStartsTheKeyring)
{
    if (!NoKeyringSession::isChild()) {
        for (const bool plasma5 : {true, false}) {
            SCOPED_TRACE(plasma5 ? "Plasma 5" : "another desktop");
            QTemporaryDir home;
            QTemporaryDir keyring;
            const QList<std::pair<QString, QString>> variables = PrivateHome::desktopVariables(home.path(), plasma5);
            EXPECT_EQ(NoKeyringSession::runWithStartableKeyring(
                          QStringLiteral("LinuxPlatformKeyStoreTest.StartingAsksNoKeyStoreAndTheFirstKeyCallStartsTheKeyring"),
                          keyring.path(), variables),
                      0);
        }
        return;
    }

    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    ASSERT_NE(bus, nullptr);
    ASSERT_FALSE(bus->isServiceRegistered(secrets).value());
    ASSERT_TRUE(bus->activatableServiceNames().value().contains(secrets));

    // Whatever reaches either store, or asks the bus to start one.
    BusMonitor monitor({QStringLiteral("destination='org.freedesktop.secrets'"), QStringLiteral("destination='org.kde.kwalletd5'"),
                        QStringLiteral("type='method_call',interface='org.freedesktop.DBus',member='StartServiceByName'"),
                        QStringLiteral("type='signal',interface='com.quistavel.Lumko.Test'")});
    ASSERT_TRUE(monitor.isMonitoring());

    PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(monitor.settle(startedMark));
    const QStringList atStart = monitor.messages();
    EXPECT_EQ(atStart.filter(QStringLiteral("signal ")).size(), atStart.size()) << atStart.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(bus->isServiceRegistered(secrets).value());

    // The first key call is what starts the keyring, the only store this bus can start.
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);
    const auto read = waitForTask(keychain.read());
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    EXPECT_EQ(*read, std::nullopt);
    EXPECT_TRUE(bus->isServiceRegistered(secrets).value());
    const QStringList afterStart = monitor.messages().mid(atStart.size());
    EXPECT_FALSE(afterStart.filter(QStringLiteral("org.freedesktop.secrets")).isEmpty()) << afterStart.join(QLatin1Char('\n')).toStdString();
}
