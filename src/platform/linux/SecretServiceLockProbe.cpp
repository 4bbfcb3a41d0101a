/*
 * Tells whether a lock is what keeps an item out of view. It searches every collection for items
 * filed under the user and server attributes. When none is listed, it asks instead whether the
 * default collection is locked. A step that fails makes the answer false.
 */
#include "platform/linux/SecretServiceLockProbe.h"

namespace {
using LibsecretCall::Owned;
} // namespace

QCoro::Task<bool> SecretServiceLockProbe::isLocked(SecretService *connection, QString service, QString account, QDeadlineTimer deadline)
{
    // Every item filed under the user and server attributes, whoever filed it.
    const LibsecretCall::Attributes attributes = LibsecretCall::attributes({{"user", account}, {"server", service}});
    const LibsecretCall::Start search = [&](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_search(connection, nullptr, attributes.get(), SECRET_SEARCH_ALL, cancellable, callback, data);
    };
    const auto found = co_await LibsecretCall::run(search, deadline);
    if (!found)
        co_return false;
    const LibsecretCall::Items items(secret_service_search_finish(connection, found.get(), nullptr));
    bool anyLocked = false;
    // Any unlocked match means the item can be reached, so the answer is false at once. The answer
    // is true only when every listed item is locked.
    for (GList *it = items.get(); it; it = it->next) {
        if (!secret_item_get_locked(SECRET_ITEM(it->data)))
            co_return false;
        anyLocked = true;
    }
    if (anyLocked)
        co_return true;

    // No item seen: some keyrings list nothing of a locked collection.
    const LibsecretCall::Start alias = [&](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_collection_for_alias(connection, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, callback, data);
    };
    const auto named = co_await LibsecretCall::run(alias, deadline);
    if (!named)
        co_return false;
    const Owned<SecretCollection> collection(secret_collection_for_alias_finish(named.get(), nullptr));
    // A missing default collection also gives false.
    co_return collection && secret_collection_get_locked(collection.get());
}
