#include "platform/linux/SecretServicePresenceProbe.h"

#include <QCoroSignal>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>

#include <algorithm>

QCoro::Task<SecretServicePresence> SecretServicePresenceProbe::ask(QDeadlineTimer deadline)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return SecretServicePresence::absent;
    const qint64 remaining = deadline.isForever() ? limit.count() : std::min<qint64>(deadline.remainingTime(), limit.count());
    if (remaining <= 0)
        co_return SecretServicePresence::unknown;
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << QStringLiteral("org.freedesktop.secrets");
    // The bus's own time-out ends the call with an error reply, so the watcher always finishes.
    QDBusPendingCallWatcher watcher(bus.asyncCall(ask, int(remaining)));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return SecretServicePresence::unknown;
    co_return reply.arguments().first().toBool() ? SecretServicePresence::running : SecretServicePresence::absent;
}
