/*
 * Records session-bus traffic through a private connection that asks the bus daemon to make it a
 * monitor for the given match rules. A filter on that connection turns each incoming message into
 * a line (a signal's path and member, or a call's destination, member and first string argument)
 * under a mutex, and drops it. messages() returns a copy of these lines. settle() drives round
 * trips and a marker signal on the process's shared session connection until the monitor has
 * logged that marker.
 */
#include "support/BusMonitor.h"

#include <QMutexLocker>
#include <QTest>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {
// A signal becomes "signal <path> <interface>.<member>"; settle() matches this exact form.
QString describe(GDBusMessage *message)
{
    const QString member = QString::fromUtf8(g_dbus_message_get_interface(message)) + QLatin1Char('.')
        + QString::fromUtf8(g_dbus_message_get_member(message));
    if (g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_SIGNAL)
        return QStringLiteral("signal %1 %2").arg(QString::fromUtf8(g_dbus_message_get_path(message)), member);
    // Calls are keyed by destination and member; a first argument of string type is appended.
    QString call = QStringLiteral("%1 %2").arg(QString::fromUtf8(g_dbus_message_get_destination(message)), member);
    GVariant *body = g_dbus_message_get_body(message);
    if (body && g_variant_n_children(body) > 0) {
        GVariant *first = g_variant_get_child_value(body, 0);
        if (g_variant_is_of_type(first, G_VARIANT_TYPE_STRING))
            call += QLatin1Char(' ') + QString::fromUtf8(g_variant_get_string(first, nullptr));
        g_variant_unref(first);
    }
    return call;
}

// Filled in from GLib's callback while settle() waits on it.
struct Reply
{
    bool arrived = false;
};

// The answer itself is discarded; only its arrival matters, and an error reply counts as arrived
// too.
void replied(GObject *connection, GAsyncResult *result, gpointer data)
{
    GVariant *answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr);
    if (answer)
        g_variant_unref(answer);
    static_cast<Reply *>(data)->arrived = true;
}
} // namespace

BusMonitor::BusMonitor(const QStringList &rules) : m_connection(connect(rules, this)) {}

// A connection of its own rather than the shared one, since a connection that becomes a monitor
// can no longer be used for ordinary calls.
GDBusConnection *BusMonitor::connect(const QStringList &rules, BusMonitor *self)
{
    gchar *address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address)
        return nullptr;
    // Authenticates as a client and registers with the bus, so the connection has a unique name
    // for the filter to compare against.
    const auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    GDBusConnection *connection = g_dbus_connection_new_for_address_sync(address, flags, nullptr, nullptr, nullptr);
    g_free(address);
    if (!connection)
        return nullptr;
    // A monitor may send nothing: every message it gets is noted and dropped before GLib could
    // answer a call that was never its own.
    self->m_filter = g_dbus_connection_add_filter(
        connection,
        [](GDBusConnection *monitorConnection, GDBusMessage *message, gboolean incoming, gpointer data) -> GDBusMessage * {
            if (!incoming)
                return message;
            // The answer to becoming a monitor.
            const GDBusMessageType type = g_dbus_message_get_message_type(message);
            // Replies addressed to this connection pass through, so BecomeMonitor's call_sync
            // below receives its answer.
            if ((type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR)
                && g_strcmp0(g_dbus_message_get_destination(message), g_dbus_connection_get_unique_name(monitorConnection)) == 0)
                return message;
            auto *monitor = static_cast<BusMonitor *>(data);
            const QMutexLocker lock(&monitor->m_mutex);
            monitor->m_messages << describe(message);
            // A filter that returns null must release the message itself.
            g_object_unref(message);
            return nullptr;
        },
        self, nullptr);
    GVariantBuilder matches;
    g_variant_builder_init(&matches, G_VARIANT_TYPE("as"));
    for (const QString &rule : rules)
        g_variant_builder_add(&matches, "s", rule.toUtf8().constData());
    // Match rules are sent as a string array with flags 0; by the bus specification, an empty list
    // monitors every message.
    GVariant *answer = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring",
                                                   "BecomeMonitor", g_variant_new("(asu)", &matches, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                   10000, nullptr, nullptr);
    // On refusal the filter is removed before the connection is released, and the monitor is left
    // without a connection.
    if (!answer) {
        g_dbus_connection_remove_filter(connection, self->m_filter);
        g_object_unref(connection);
        return nullptr;
    }
    g_variant_unref(answer);
    return connection;
}

// Closes the connection only when one was made; the filter comes off first, so no message reaches
// a monitor being destroyed.
BusMonitor::~BusMonitor()
{
    if (!m_connection)
        return;
    g_dbus_connection_remove_filter(m_connection, m_filter);
    g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
    g_object_unref(m_connection);
}

QStringList BusMonitor::messages() const
{
    const QMutexLocker lock(&m_mutex);
    return m_messages;
}

// Each of the 8 rounds sends GetId on the shared connection and waits for the answer, and the loop
// stops at the first timeout. A Settled signal is then emitted on `path`, and settling succeeds
// once the monitor has logged it.
bool BusMonitor::settle(const QString &path)
{
    GDBusConnection *shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!shared || !m_connection)
        return false;
    // A call begun on the shared connection takes a few answers to reach its store (the proxy
    // asks for the name's owner first): each round trip lets one more step run.
    bool settled = true;
    for (int step = 0; step < 8 && settled; ++step) {
        Reply reply;
        g_dbus_connection_call(shared, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, replied, &reply);
        settled = QTest::qWaitFor([&] { return reply.arrived; }, 20000);
    }
    const QByteArray signalPath = path.toUtf8();
    settled = settled
        && g_dbus_connection_emit_signal(shared, nullptr, signalPath.constData(), "com.quistavel.Lumko.Test", "Settled", nullptr, nullptr);
    const QString seen = QStringLiteral("signal %1 com.quistavel.Lumko.Test.Settled").arg(path);
    // Waits for the marker signal to appear among the messages the monitor has recorded.
    settled = settled && QTest::qWaitFor([&] { return messages().contains(seen); }, 20000);
    // Held until the signal is out: the last reference would close the connection before it is sent.
    g_object_unref(shared);
    return settled;
}
