/*
 * Sends one session bus message asynchronously, with the deadline turned into the bus's own
 * time-out, and awaits the watcher's finished signal. arguments keeps only a proper reply's
 * arguments.
 */
#include "platform/linux/SessionBusCall.h"

#include <QCoroSignal>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusPendingCallWatcher>

#include <algorithm>

QCoro::Task<QDBusMessage> SessionBusCall::reply(QDBusMessage message, QDeadlineTimer deadline, ServiceStart start)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || deadline.hasExpired())
        co_return QDBusMessage();
    // The bus's own time-out ends the call with an error reply, so the watcher always finishes,
    // and an answer after it reaches nobody.
    message.setAutoStartService(start == ServiceStart::allowed);
    // A forever deadline passes -1, the bus's default. Otherwise the time-out is at least 1 ms, so
    // a deadline with under a millisecond left still sends a positive time-out.
    const int timeout = deadline.isForever() ? -1 : int(std::max<qint64>(deadline.remainingTime(), 1));
    QDBusPendingCallWatcher watcher(bus.asyncCall(message, timeout));
    QDBusPendingCallWatcher *const watching = &watcher;
    // A call that has already finished is read at once, without awaiting the signal.
    if (!watcher.isFinished()) {
        const auto finished = co_await qCoro(watching, &QDBusPendingCallWatcher::finished);
        (void)finished;
    }
    co_return watcher.reply();
}

QCoro::Task<std::optional<QList<QVariant>>> SessionBusCall::arguments(QDBusMessage message, QDeadlineTimer deadline)
{
    const QDBusMessage answer = co_await reply(message, deadline);
    if (answer.type() != QDBusMessage::ReplyMessage)
        co_return std::nullopt;
    co_return answer.arguments();
}
