#include "platform/linux/SecretServiceCopyProbe.h"

#include "platform/linux/LibsecretCall.h"
#include "platform/linux/LibsecretConnection.h"

#include <QDeadlineTimer>

SecretServiceCopyProbe::SecretServiceCopyProbe(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

QCoro::Task<Result<bool, Error>> SecretServiceCopyProbe::holdsCopy(QString service, QString account)
{
    const auto timeout = m_timeout;
    const QDeadlineTimer deadline(timeout);
    const auto connected = co_await LibsecretConnection::get(deadline, timeout);
    if (!connected)
        co_return fail(connected.error());
    SecretService *connection = connected->get();
    const LibsecretCall::Attributes attributes = LibsecretCall::attributes({{"user", account}, {"server", service}});
    // Without SECRET_SEARCH_UNLOCK: a locked item is listed, not unlocked.
    const LibsecretCall::Start search = [&](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_search(connection, nullptr, attributes.get(), SECRET_SEARCH_ALL, cancellable, callback, data);
    };
    const auto found = co_await LibsecretCall::run(search, deadline);
    if (!found)
        co_return fail(LibsecretConnection::timedOut(timeout));
    GError *error = nullptr;
    const LibsecretCall::Items items(secret_service_search_finish(connection, found.get(), &error));
    if (error) {
        LibsecretCall::OwnedError failed(error);
        Error keyringError = co_await LibsecretCall::keyringError(std::move(failed), deadline);
        co_return fail(std::move(keyringError));
    }
    co_return items != nullptr;
}
