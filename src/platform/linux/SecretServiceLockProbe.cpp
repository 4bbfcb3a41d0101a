#include "platform/linux/SecretServiceLockProbe.h"

#include "platform/linux/SessionBusCall.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace {
const QString busName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");

using Attributes = QMap<QString, QString>;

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
    const auto found = co_await SessionBusCall::arguments(search, deadline);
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
    const auto collection = co_await SessionBusCall::arguments(alias, deadline);
    if (!collection || collection->isEmpty())
        co_return false;
    const QString path = qdbus_cast<QDBusObjectPath>(collection->first()).path();
    if (path.isEmpty() || path == QStringLiteral("/"))
        co_return false;
    QDBusMessage property = QDBusMessage::createMethodCall(busName, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
    property << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const auto lockedState = co_await SessionBusCall::arguments(property, deadline);
    if (!lockedState || lockedState->isEmpty())
        co_return false;
    co_return qdbus_cast<QDBusVariant>(lockedState->first()).variant().toBool();
}
