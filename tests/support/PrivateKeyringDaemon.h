#pragma once

#include <QProcess>
#include <QTemporaryDir>

// A gnome-keyring-daemon of a test's own on this process's session bus (a private one, see
// PrivateSessionBus), as a user's session starts it: its login keyring under XDG_DATA_HOME,
// unlocked with the headless desktop's throw-away password (so LoginKeyringLock works on it).
// Ended when this ends. Main thread.
class PrivateKeyringDaemon
{
public:
    PrivateKeyringDaemon() = default;
    ~PrivateKeyringDaemon();
    PrivateKeyringDaemon(const PrivateKeyringDaemon &) = delete;
    PrivateKeyringDaemon &operator=(const PrivateKeyringDaemon &) = delete;

    // True once it owns org.freedesktop.secrets and its login keyring is unlocked.
    bool start();
    // Ends it at once, as a crash does, also while it is halted (FrozenKeyring): calls waiting on it
    // are never answered. Its keyrings stay on disk, for a daemon started after it.
    void crash();

private:
    QTemporaryDir m_control; // its sockets, away from the desktop's own daemon
    QProcess m_daemon;
};
