#include "platform/linux/SecretServicePresenceProbe.h"

#include "platform/linux/SessionBusCall.h"

#include <QtDBus/QDBusConnection>

QCoro::Task<SecretServicePresence> SecretServicePresenceProbe::ask(QDeadlineTimer deadline)
{
    if (!QDBusConnection::sessionBus().isConnected())
        co_return SecretServicePresence::absent;
    if (deadline.isForever() || deadline.remainingTimeAsDuration() > limit)
        deadline = QDeadlineTimer(limit);
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QStringLiteral("org.freedesktop.secrets");
    const auto reply = co_await SessionBusCall::arguments(ask, deadline);
    if (!reply || reply->isEmpty())
        co_return SecretServicePresence::unknown;
    co_return reply->first().toBool() ? SecretServicePresence::running : SecretServicePresence::absent;
}
