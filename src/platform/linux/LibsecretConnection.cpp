#include "platform/linux/LibsecretConnection.h"

#include "platform/SecretStore.h"

namespace {
using LibsecretCall::Owned;

Owned<SecretService> &kept()
{
    static Owned<SecretService> service;
    return service;
}

// The session bus connection GLib shares within the process, set up when there is none. Its setup
// is never cancelled, only no longer waited for: GLib hands a connection whose setup was cancelled
// to every caller while it lives, each failing with "Operation was cancelled".
// GLib makes that connection raise SIGTERM when the bus goes away (the session ends, or its bus
// crashed), which would end Lumko with no word; it is set to leave the process running, and calls
// on it then fail as with no keyring. GLib keeps the connection only while something holds it, and
// one it makes afresh raises SIGTERM again: so it is taken here before every setup of the proxy,
// and held until the proxy holds it too.
QCoro::Task<Result<Owned<GDBusConnection>, Error>> sessionBus(QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    const LibsecretCall::Start start = [](GCancellable *, GAsyncReadyCallback callback, gpointer data) {
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, callback, data);
    };
    const auto answer = co_await LibsecretCall::run(start, deadline);
    if (!answer)
        co_return fail(LibsecretConnection::timedOut(timeout));
    GError *error = nullptr;
    Owned<GDBusConnection> bus(g_bus_get_finish(answer.get(), &error));
    if (error) {
        Error failed = co_await LibsecretCall::keyringError(error, deadline);
        co_return fail(std::move(failed));
    }
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);
    co_return bus;
}
} // namespace

QCoro::Task<Result<Owned<SecretService>, Error>> LibsecretConnection::get(QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    if (kept())
        co_return Owned<SecretService>(static_cast<SecretService *>(g_object_ref(kept().get())));
    // Held until the proxy below is set up, which then finds the bus ready and sets up only itself.
    const auto bus = co_await sessionBus(deadline, timeout);
    if (!bus)
        co_return fail(bus.error());
    const LibsecretCall::Start start = [](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, callback, data);
    };
    const auto answer = co_await LibsecretCall::run(start, deadline);
    if (!answer)
        co_return fail(timedOut(timeout));
    GError *error = nullptr;
    Owned<SecretService> service(secret_service_open_finish(answer.get(), &error));
    if (error) {
        Error failed = co_await LibsecretCall::keyringError(error, deadline);
        co_return fail(std::move(failed));
    }
    kept().reset(static_cast<SecretService *>(g_object_ref(service.get())));
    co_return service;
}

void LibsecretConnection::drop() { kept().reset(); }

Error LibsecretConnection::timedOut(std::chrono::milliseconds timeout)
{
    return Error(ErrorDomain::keyring, int(KeyringErrorCode::timedOut), QStringLiteral("the keyring did not answer within %1 ms").arg(timeout.count()));
}
