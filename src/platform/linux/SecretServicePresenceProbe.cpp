/*
 * Asks the bus daemon's NameHasOwner, never the keyring itself, whether anything owns
 * org.freedesktop.secrets, and maps the answer to running, absent or unknown. waitForOwner sets up
 * a registration watcher first, then asks, and only when the answer is not running waits on the
 * watcher for whatever is left of the deadline.
 */
#include "platform/linux/SecretServicePresenceProbe.h"

#include "platform/linux/SessionBusCall.h"

#include <QCoroSignal>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusServiceWatcher>

#include <chrono>

namespace {
const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");
} // namespace

QCoro::Task<SecretServicePresence> SecretServicePresenceProbe::ask(QDeadlineTimer deadline)
{
    if (!QDBusConnection::sessionBus().isConnected())
        co_return SecretServicePresence::absent;
    // A forever or longer deadline is cut to limit: with 20 s left, the question still waits at
    // most 2 s.
    if (deadline.isForever() || deadline.remainingTimeAsDuration() > limit)
        deadline = QDeadlineTimer(limit);
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << secretServiceName;
    const auto reply = co_await SessionBusCall::arguments(ask, deadline);
    // No reply in time, or an error reply, is unknown, not absent.
    if (!reply || reply->isEmpty())
        co_return SecretServicePresence::unknown;
    co_return reply->first().toBool() ? SecretServicePresence::running : SecretServicePresence::absent;
}

QCoro::Task<bool> SecretServicePresenceProbe::waitForOwner(QDeadlineTimer deadline)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    // Watching before asking: an owner that comes in between is not missed.
    QDBusServiceWatcher watcher(secretServiceName, bus, QDBusServiceWatcher::WatchForRegistration);
    const SecretServicePresence now = co_await ask(deadline);
    if (now == SecretServicePresence::running)
        co_return true;
    if (deadline.hasExpired())
        co_return false;
    QDBusServiceWatcher *const watching = &watcher;
    // Rounded up so that a remainder under a millisecond still waits 1 ms instead of nothing.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
    // An empty result means the time ran out with no registration.
    const auto registered = co_await qCoro(watching, &QDBusServiceWatcher::serviceRegistered, left);
    co_return registered.has_value();
}
