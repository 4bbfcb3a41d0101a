/*
 * Serves KWallet's D-Bus interface from its own bus connection. Each slot first passes through
 * take(), which records the call and either holds it (for later answering by answerHeldCalls()) or
 * answers it with an error when the mode fails that kind of call. Calls that pass then answer from
 * the passwords map and the set of open handles.
 */
#include "support/KWalletStandIn.h"

#include "platform/linux/KWalletSecretStore.h"

#include <QUuid>
#include <algorithm>
#include <utility>
#include <QtDBus/QDBusConnectionInterface>

namespace {
QString path(const QString &folder, const QString &key) { return folder + QLatin1Char('/') + key; }
} // namespace

KWalletStandIn::KWalletStandIn()
    : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("kwallet-stand-in-") + QUuid::createUuid().toString()))
{
}

KWalletStandIn::~KWalletStandIn()
{
    m_bus.unregisterService(KWalletSecretStore::busName);
    m_bus.unregisterObject(KWalletSecretStore::objectPath);
    QDBusConnection::disconnectFromBus(m_bus.name());
}

bool KWalletStandIn::start()
{
    // The object is exported before the name is taken, so no caller can find the name with nothing
    // behind it.
    return m_bus.isConnected() && m_bus.registerObject(KWalletSecretStore::objectPath, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(KWalletSecretStore::busName);
}

void KWalletStandIn::answerHeldCalls()
{
    m_mode = Mode::normal;
    // The held list is emptied before sending, and the mode goes back to normal first, so the
    // replies do not repeat or hold anything again.
    for (const QDBusMessage &call : std::exchange(m_held, {})) {
        QDBusMessage answer = call.createReply();
        if (call.member() == QStringLiteral("networkWallet"))
            answer << walletName;
        else if (call.member() == QStringLiteral("open")) {
            // A handle is made even if the caller gave up waiting, so openHandles() counts it.
            m_handles.insert(++m_lastHandle); // the wallet opens for a caller that may have gone
            answer << m_lastHandle;
        } else
            answer << -1;
        m_bus.send(answer);
    }
}

bool KWalletStandIn::take(const QString &call, Mode failing)
{
    m_calls << call;
    // hung holds every call; openHeld holds only calls recorded as "open <wallet>", whichever
    // wallet is named.
    if (m_mode == Mode::hung || (m_mode == Mode::openHeld && call.startsWith(QStringLiteral("open ")))) {
        // With a delayed reply, Qt does not send the slot's return value; the saved message is
        // answered later by answerHeldCalls().
        setDelayedReply(true);
        m_held << message();
        return false;
    }
    // A failing mode only affects the call that names it: readFailing does not fail writePassword.
    if (failing != Mode::normal && m_mode == failing) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("the stand-in fails %1").arg(call));
        return false;
    }
    return true;
}

QString KWalletStandIn::networkWallet()
{
    if (!take(QStringLiteral("networkWallet")))
        return {};
    return walletName;
}

int KWalletStandIn::open(const QString &wallet, qlonglong, const QString &)
{
    if (!take(QStringLiteral("open ") + wallet, Mode::openFailing))
        return 0;
    // Only the wallet named walletName opens; any other name is refused with -1, as is any open in
    // openRefused.
    if (m_mode == Mode::openRefused || wallet != walletName)
        return -1;
    m_handles.insert(++m_lastHandle);
    return m_lastHandle;
}

int KWalletStandIn::close(int handle, bool, const QString &)
{
    if (!take(QStringLiteral("close")))
        return 0;
    // Closing an unknown or already closed handle answers -1.
    return m_handles.remove(handle) ? 0 : -1;
}

int KWalletStandIn::entryType(int handle, const QString &folder, const QString &key, const QString &)
{
    if (!take(QStringLiteral("entryType"), Mode::readFailing))
        return 0;
    // 1 marks a password entry; a missing entry and an unknown handle both give 0.
    return m_handles.contains(handle) && passwords.contains(path(folder, key)) ? 1 : 0;
}

bool KWalletStandIn::hasEntry(int handle, const QString &folder, const QString &key, const QString &)
{
    if (!take(QStringLiteral("hasEntry")))
        return false;
    return m_handles.contains(handle) && passwords.contains(path(folder, key));
}

bool KWalletStandIn::folderDoesNotExist(const QString &wallet, const QString &folder)
{
    if (!take(QStringLiteral("folderDoesNotExist"), Mode::readFailing))
        return false;
    // Without the one wallet, every folder is reported missing.
    if (wallet != walletName)
        return true;
    const QString prefix = folder + QLatin1Char('/');
    // A folder exists while any key starts with "folder/": with "app/token" stored, "app" exists
    // and "ap" does not.
    return std::none_of(passwords.keyBegin(), passwords.keyEnd(), [&](const QString &entry) { return entry.startsWith(prefix); });
}

bool KWalletStandIn::keyDoesNotExist(const QString &wallet, const QString &folder, const QString &key)
{
    if (!take(QStringLiteral("keyDoesNotExist"), Mode::readFailing))
        return false;
    // Needs no open handle; a different wallet name reports the key missing.
    return wallet != walletName || !passwords.contains(path(folder, key));
}

QString KWalletStandIn::readPassword(int handle, const QString &folder, const QString &key, const QString &)
{
    if (!take(QStringLiteral("readPassword"), Mode::readFailing) || !m_handles.contains(handle))
        return {};
    return passwords.value(path(folder, key));
}

int KWalletStandIn::writePassword(int handle, const QString &folder, const QString &key, const QString &value, const QString &)
{
    if (!take(QStringLiteral("writePassword"), Mode::writeFailing))
        return 0;
    // A refusal or an unknown handle stores nothing.
    if (m_mode == Mode::writeRefused || !m_handles.contains(handle))
        return -1;
    passwords.insert(path(folder, key), value);
    return 0;
}

int KWalletStandIn::removeEntry(int handle, const QString &folder, const QString &key, const QString &)
{
    if (!take(QStringLiteral("removeEntry"), Mode::removeFailing))
        return 0;
    if (m_mode == Mode::removeRefused || !m_handles.contains(handle))
        return -1;
    // Removing a key that is not there answers -3 and leaves the map unchanged.
    return passwords.remove(path(folder, key)) > 0 ? 0 : -3;
}
