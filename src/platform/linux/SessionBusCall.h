#pragma once

#include <QCoroTask>
#include <QtDBus/QDBusMessage>
#include <QDeadlineTimer>
#include <QList>
#include <QVariant>

#include <optional>

namespace SessionBusCall {
enum class ServiceStart { never, allowed };

// Sends `message` on the session bus and waits for its reply until `deadline`. The reply itself:
// an error reply when the service or the bus failed, or when the bus gave up at the deadline
// (NoReply); an invalid message without a session bus or once the deadline has passed, when
// nothing is sent. Main thread only.
QCoro::Task<QDBusMessage> reply(QDBusMessage message, QDeadlineTimer deadline, ServiceStart start = ServiceStart::never);

// The reply's arguments; none without a session bus, on an error reply, or when the bus gave up
// at the deadline. Never starts the service it asks. Main thread only.
QCoro::Task<std::optional<QList<QVariant>>> arguments(QDBusMessage message, QDeadlineTimer deadline);
} // namespace SessionBusCall
