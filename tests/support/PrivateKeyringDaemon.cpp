/*
 * Runs a keyring daemon as a child process. start() launches it in the foreground with its control
 * sockets in a temporary folder and feeds it the unlock password on standard input. It then waits
 * for the daemon to own the secrets service and for its login keyring to be unlocked. The
 * destructor and crash() end it.
 */
#include "support/PrivateKeyringDaemon.h"

#include "support/FrozenKeyring.h"
#include "support/LoginKeyringLock.h"

#include <QTest>

PrivateKeyringDaemon::~PrivateKeyringDaemon()
{
    // Never started, or already ended by crash().
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // Asks it to end first, and kills it only after 10 s.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(10000))
        m_daemon.kill();
    m_daemon.waitForFinished(10000);
}

bool PrivateKeyringDaemon::start()
{
    if (!m_control.isValid())
        return false;
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("gnome-keyring-daemon"), {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                                            QStringLiteral("--components=secrets"),
                                                            QStringLiteral("--control-directory=") + m_control.path()});
    if (!m_daemon.waitForStarted(10000))
        return false;
    m_daemon.write("lumko-test"); // as scripts/headless-desktop unlocks its own
    // Closing standard input ends the password that --unlock reads there.
    m_daemon.closeWriteChannel();
    // The owner must be this very process, so another daemon on the bus does not count.
    return QTest::qWaitFor([this] { return FrozenKeyring::ownerPid() == m_daemon.processId() && !LoginKeyringLock::isLocked(); },
                           10000);
}

void PrivateKeyringDaemon::crash()
{
    m_daemon.kill();
    m_daemon.waitForFinished(10000);
}
