#include "platform/linux/GlibSessionBus.h"

QCoro::Task<std::optional<GlibSessionBus::Connection>> GlibSessionBus::take(QDeadlineTimer deadline)
{
    // Never cancelled: every caller shares the connection's setup, and a cancelled one would fail
    // them all. An answer after the deadline reaches nobody, and the connection goes with it unless
    // another caller holds it (who took it here too).
    const LibsecretCall::Start start = [](GCancellable *, GAsyncReadyCallback callback, gpointer data) {
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, callback, data);
    };
    const auto answer = co_await LibsecretCall::run(start, deadline);
    if (!answer)
        co_return std::nullopt;
    Connection connection(g_bus_get_finish(answer.get(), nullptr));
    if (connection)
        g_dbus_connection_set_exit_on_close(connection.get(), FALSE);
    co_return std::optional<Connection>(std::move(connection));
}
