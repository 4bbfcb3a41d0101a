#include "platform/linux/SecretServiceLockProbe.h"

#include <QCoroSignal>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusVariant>

#include <algorithm>
#include <optional>

namespace {
const QString busName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");

using Attributes = QMap<QString, QString>;

// The reply's arguments; none on an error reply, or when the bus gave up at the deadline.
QCoro::Task<std::optional<QList<QVariant>>> call(QDBusMessage message, QDeadlineTimer deadline)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || deadline.hasExpired())
        co_return std::nullopt;
    // The bus's own time-out ends the call with an error reply, so the watcher always finishes.
    // Asking never starts a keyring service that is not running already.
    message.setAutoStartService(false);
    const int timeout = deadline.isForever() ? -1 : int(std::max<qint64>(deadline.remainingTime(), 1));
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, timeout));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return reply.arguments();
}

QDBusMessage serviceCall(const QString &method)
{
    return QDBusMessage::createMethodCall(busName, servicePath, serviceInterface, method);
}
} // namespace

QCoro::Task<bool> SecretServiceLockProbe::isLocked(QString service, QString account, QDeadlineTimer deadline)
{
    static const bool registered = [] {
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    (void)registered;

    // The attributes the keyring library files its items under.
    QDBusMessage search = serviceCall(QStringLiteral("SearchItems"));
    search << QVariant::fromValue(Attributes{{QStringLiteral("user"), account}, {QStringLiteral("server"), service}});
    const auto found = co_await call(search, deadline);
    if (found && found->size() == 2) {
        const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(found->at(0));
        const auto locked = qdbus_cast<QList<QDBusObjectPath>>(found->at(1));
        if (!unlocked.isEmpty())
            co_return false;
        if (!locked.isEmpty())
            co_return true;
    }

    // No item seen: some keyrings list nothing of a locked collection.
    QDBusMessage alias = serviceCall(QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const auto collection = co_await call(alias, deadline);
    if (!collection || collection->isEmpty())
        co_return false;
    const QString path = qdbus_cast<QDBusObjectPath>(collection->first()).path();
    if (path.isEmpty() || path == QStringLiteral("/"))
        co_return false;
    QDBusMessage property = QDBusMessage::createMethodCall(busName, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    property << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const auto lockedState = co_await call(property, deadline);
    if (!lockedState || lockedState->isEmpty())
        co_return false;
    co_return qdbus_cast<QDBusVariant>(lockedState->first()).variant().toBool();
}
