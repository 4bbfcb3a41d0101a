#include "support/KeyringDaemon.h"

#include "support/FrozenKeyring.h"
#include "support/LoginKeyringLock.h"

#include <QProcess>
#include <QTest>

#include <csignal>

bool KeyringDaemon::restart()
{
    const qint64 old = FrozenKeyring::ownerPid();
    if (old <= 0 || ::kill(pid_t(old), SIGTERM) != 0)
        return false;
    // Until the name is free a new daemon would find the old one and leave it in place. Nothing may
    // call the keyring meanwhile: the bus would start a locked one.
    if (!QTest::qWaitFor([&] { return FrozenKeyring::ownerPid() != old; }, 10000))
        return false;
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!daemon.waitForStarted(10000))
        return false;
    daemon.write("lumko-test"); // as scripts/headless-desktop unlocks it
    daemon.closeWriteChannel();
    // The first process returns once the daemon it forked is ready.
    if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
        return false;
    return QTest::qWaitFor([] { return FrozenKeyring::ownerPid() > 0 && !LoginKeyringLock::isLocked(); }, 10000);
}
