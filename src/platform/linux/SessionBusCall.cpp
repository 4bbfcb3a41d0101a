#include "platform/linux/SessionBusCall.h"

#include <QCoroSignal>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusPendingCallWatcher>

#include <algorithm>

QCoro::Task<std::optional<QList<QVariant>>> SessionBusCall::arguments(QDBusMessage message, QDeadlineTimer deadline)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || deadline.hasExpired())
        co_return std::nullopt;
    // The bus's own time-out ends the call with an error reply, so the watcher always finishes.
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
