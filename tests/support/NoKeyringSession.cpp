#include "support/NoKeyringSession.h"

#include "support/PrivateSessionBus.h"

#include <QDir>
#include <QFile>

bool NoKeyringSession::isChild() { return PrivateSessionBus::isChild(); }

std::optional<int> NoKeyringSession::run(const QString &testName, const QList<std::pair<QString, QString>> &variables, int timeoutMs)
{
    // A bus that can start nothing: no Secret Service runs on it and none can be started.
    return PrivateSessionBus::run(testName, variables, {}, timeoutMs);
}

std::optional<int> NoKeyringSession::runWithStartableKeyring(const QString &testName, const QString &keyringHome,
                                                             const QList<std::pair<QString, QString>> &variables, int timeoutMs)
{
    // The keyring's folders are its own, so it neither joins the desktop's keyring daemon (found
    // through the runtime folder) nor reads its keyrings.
    const QDir home(keyringHome);
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!home.mkpath(QStringLiteral("runtime")) || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return std::nullopt;
    const QString keyring = QStringLiteral("exec /usr/bin/env HOME='%1' XDG_DATA_HOME='%1/data' XDG_RUNTIME_DIR='%2' "
                                           "/usr/bin/gnome-keyring-daemon --start --foreground --components=secrets")
                                .arg(keyringHome, runtime);
    return PrivateSessionBus::run(testName, variables, {{QStringLiteral("org.freedesktop.secrets"), keyring}}, timeoutMs);
}
