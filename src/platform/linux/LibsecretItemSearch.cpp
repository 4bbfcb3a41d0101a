/*
 * Searches one connection for items whose user and server attributes match. It passes no schema,
 * so items filed by anyone match, and it hands back the found list owned.
 */
#include "platform/linux/LibsecretItemSearch.h"

QCoro::Task<Result<LibsecretCall::Items, Error>> LibsecretItemSearch::filedUnder(SecretService *connection, QString service, QString account,
                                                                                 SecretSearchFlags flags, QDeadlineTimer deadline, Error late)
{
    const LibsecretCall::Attributes attributes = LibsecretCall::attributes({{"user", account}, {"server", service}});
    // Capturing by reference is enough here, because run calls start once, right away, while this
    // frame's locals live.
    const LibsecretCall::Start search = [&](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_search(connection, nullptr, attributes.get(), flags, cancellable, callback, data);
    };
    const auto found = co_await LibsecretCall::run(search, deadline);
    // None means the deadline passed first, so the caller's own error is returned rather than a
    // classified one.
    if (!found)
        co_return fail(std::move(late));
    GError *error = nullptr;
    LibsecretCall::Items items(secret_service_search_finish(connection, found.get(), &error));
    if (error) {
        Error failed = co_await LibsecretCall::keyringError(error, deadline);
        co_return fail(std::move(failed));
    }
    co_return std::move(items);
}
