#include "platform/linux/QtKeychainBackendPin.h"

#include <QByteArray>
#include <QMetaObject>

#include <qt6keychain/keychain.h>

namespace {
// Whether QtKeychain 0.13 would take the session for a KDE one, and so try KWallet first.
bool looksLikeKde()
{
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    if (desktop == "KDE")
        return true;
    if (desktop == "GNOME" || desktop == "Unity" || desktop == "XFCE")
        return false;
    const QByteArray session = qgetenv("DESKTOP_SESSION");
    if (session == "kde" || session == "kde4")
        return true;
    if (session == "gnome" || session.contains("xfce") || session == "xubuntu")
        return false;
    return qEnvironmentVariableIsEmpty("GNOME_DESKTOP_SESSION_ID") && !qEnvironmentVariableIsEmpty("KDE_FULL_SESSION");
}
} // namespace

void QtKeychainBackendPin::toLibsecret()
{
    static bool done = false;
    if (done || !looksLikeKde())
        return;
    done = true;
    const bool hadDesktop = qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    // A lookup of an item nobody files: it matches nothing, so no keyring asks to be unlocked.
    auto *job = new QKeychain::ReadPasswordJob(QStringLiteral("com.quistavel.Lumko.backend-choice"));
    job->setKey(QStringLiteral("none"));
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    // start() would only queue the job; run its start now, while the environment says GNOME: the
    // backend is chosen as the first job starts.
    QMetaObject::invokeMethod(job, "doStart", Qt::DirectConnection);
    if (hadDesktop)
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    else
        qunsetenv("XDG_CURRENT_DESKTOP");
}
