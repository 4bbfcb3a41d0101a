#include "platform/linux/LibsecretConnection.h"

#include "platform/SecretStore.h"
#include "platform/linux/GlibSessionBus.h"

QCoro::Task<Result<LibsecretCall::Owned<SecretService>, Error>> LibsecretConnection::get(QDeadlineTimer deadline,
                                                                                        std::chrono::milliseconds timeout)
{
    // Held until libsecret holds the same connection: see GlibSessionBus.
    const auto bus = co_await GlibSessionBus::take(deadline);
    if (!bus)
        co_return fail(timedOut(timeout));
    const LibsecretCall::Start start = [](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_get(SECRET_SERVICE_OPEN_SESSION, cancellable, callback, data);
    };
    const auto answer = co_await LibsecretCall::run(start, deadline);
    if (!answer)
        co_return fail(timedOut(timeout));
    GError *error = nullptr;
    LibsecretCall::Owned<SecretService> service(secret_service_get_finish(answer.get(), &error));
    if (error) {
        LibsecretCall::OwnedError failed(error);
        Error failure = co_await LibsecretCall::keyringError(std::move(failed), deadline);
        co_return fail(std::move(failure));
    }
    co_return service;
}

void LibsecretConnection::drop()
{
    secret_service_disconnect();
}

Error LibsecretConnection::timedOut(std::chrono::milliseconds timeout)
{
    return Error(ErrorDomain::keyring, int(KeyringErrorCode::timedOut), QStringLiteral("the keyring did not answer within %1 ms").arg(timeout.count()));
}
