#pragma once

#include <QCoroTask>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QList>
#include <QVariant>

#include <optional>

namespace SessionBusCall {
// Sends `message` on the session bus and waits for its reply until `deadline`. The reply's
// arguments; none without a session bus, on an error reply, or when the bus gave up at the
// deadline. Never starts the service it asks. Main thread only.
QCoro::Task<std::optional<QList<QVariant>>> arguments(QDBusMessage message, QDeadlineTimer deadline);
} // namespace SessionBusCall
