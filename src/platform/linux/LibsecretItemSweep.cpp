/*
 * Clears Lumko's items from the Secret Service. One search loads every matching item with its
 * secret, and then each item but the one kept is deleted in turn, one call at a time, under one
 * deadline. keepOnly keeps an exact Lumko item holding the given secret and deletes nothing when
 * there is none. removeAll keeps nothing and stops once a newer change of the item begins. Items
 * already gone count as deleted, and the first other failure is reported after the remaining items
 * are tried.
 */
#include "platform/linux/LibsecretItemSweep.h"

#include "platform/SecretStore.h"
#include "platform/linux/KeyringChangeOrder.h"
#include "platform/linux/LibsecretCall.h"
#include "platform/linux/LibsecretConnection.h"
#include "platform/linux/LibsecretItemSearch.h"

#include <memory>
#include <optional>

namespace {
using LibsecretCall::Items;
using LibsecretCall::OwnedError;

// An item deleted elsewhere meanwhile, or whose D-Bus object no longer exists, counts as deleted.
bool isGone(const GError *error)
{
    return g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

QString attribute(GHashTable *attributes, const char *name)
{
    // A missing attribute looks up null and reads as an empty string.
    return QString::fromUtf8(static_cast<const char *>(g_hash_table_lookup(attributes, name)));
}

// Whether the item carries exactly the attributes Lumko files a text secret under.
bool hasKeychainAttributes(SecretItem *item, const QString &service, const QString &account)
{
    GHashTable *attributes = secret_item_get_attributes(item);
    // Four attributes means the three Lumko sets plus the xdg:schema that storing with the schema
    // adds; any extra attribute rules the item out.
    const bool exact = g_hash_table_size(attributes) == 4 && attribute(attributes, "xdg:schema") == QLatin1String("org.qt.keychain")
        && attribute(attributes, "user") == account && attribute(attributes, "server") == service
        && attribute(attributes, "type") == QLatin1String("plaintext");
    g_hash_table_unref(attributes);
    return exact;
}

bool holds(SecretItem *item, const QByteArray &secret)
{
    SecretValue *value = secret_item_get_secret(item); // loaded by the search unless locked
    // A locked item has no loaded secret, so it is never kept.
    if (!value)
        return false;
    gsize length = 0;
    const gchar *data = secret_value_get(value, &length);
    // fromRawData copies nothing, so the comparison is made before the value is released.
    const bool same = QByteArray::fromRawData(data, qsizetype(length)) == secret;
    secret_value_unref(value);
    return same;
}

Error timedOut(std::chrono::milliseconds timeout)
{
    return Error(ErrorDomain::keyring, int(KeyringErrorCode::timedOut),
                 QStringLiteral("the keyring did not answer within %1 ms while older items were cleared").arg(timeout.count()));
}

// Deletes every item filed under (service, account) but the one kept: with `secret`, an item exactly
// like Lumko's holding it (none such: nothing is deleted); without, none. With a `turn`, stops
// deleting once a newer change of the item began: the items found may be that change's.
QCoro::Task<Result<void, Error>> sweep(QString service, QString account, std::optional<QByteArray> secret, std::optional<quint64> turn,
                                       QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    auto connected = co_await LibsecretConnection::get(deadline, timeout);
    if (!connected)
        co_return fail(connected.error());
    SecretService *connection = connected->get();

    const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
    const Error late = timedOut(timeout);
    auto found = co_await LibsecretItemSearch::filedUnder(connection, service, account, flags, deadline, late);
    if (!found)
        co_return fail(found.error());
    const Items items = std::move(*found);

    SecretItem *kept = nullptr;
    // The first match is kept, so later duplicates of it are deleted. Without a secret, this loop
    // does not run.
    for (GList *it = items.get(); secret && it && !kept; it = it->next) {
        auto *item = SECRET_ITEM(it->data);
        if (hasKeychainAttributes(item, service, account) && holds(item, *secret))
            kept = item;
    }
    // No exact item holds the secret, so nothing is deleted and the sweep succeeds.
    if (secret && !kept)
        co_return Result<void, Error>();

    std::optional<Error> failure;
    for (GList *it = items.get(); it; it = it->next) {
        auto *item = SECRET_ITEM(it->data);
        if (item == kept)
            continue;
        // Checked before every deletion, because the awaits let a newer store or removal of the
        // item begin in between, and the items found may then be that change's.
        if (turn && !KeyringChangeOrder::isLatest(service, account, *turn))
            break;
        const LibsecretCall::Start removal = [item](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
            secret_item_delete(item, cancellable, callback, data);
        };
        // A deletion past the deadline ends the sweep with timedOut and leaves the later items in
        // place.
        const auto answer = co_await LibsecretCall::run(removal, deadline);
        if (!answer)
            co_return fail(timedOut(timeout));
        GError *deleteError = nullptr;
        secret_item_delete_finish(item, answer.get(), &deleteError);
        OwnedError failed(deleteError);
        // Only the first real failure is kept; later items are still tried, but their errors are
        // dropped.
        if (!failed || isGone(failed.get()) || failure)
            continue;
        const QString what = secret ? QStringLiteral("an older item could not be deleted: %1") : QStringLiteral("an item could not be deleted: %1");
        const QString words = what.arg(QString::fromUtf8(failed->message));
        Error error = co_await LibsecretCall::keyringError(std::move(failed), deadline);
        // Keeps the classified domain and code, with words saying which kind of item could not be
        // deleted.
        failure = Error(error.domain(), error.code(), words);
    }
    if (failure)
        co_return fail(*failure);
    co_return Result<void, Error>();
}
} // namespace

QCoro::Task<Result<void, Error>> LibsecretItemSweep::keepOnly(QString service, QString account, QByteArray secret, QDeadlineTimer deadline,
                                                              std::chrono::milliseconds timeout)
{
    // keepOnly passes no turn, so it never stops early for a newer change.
    std::optional<QByteArray> kept(std::move(secret));
    std::optional<quint64> noTurn;
    auto swept = co_await sweep(std::move(service), std::move(account), std::move(kept), noTurn, deadline, timeout);
    co_return swept;
}

QCoro::Task<Result<void, Error>> LibsecretItemSweep::removeAll(QString service, QString account, quint64 turn, QDeadlineTimer deadline,
                                                               std::chrono::milliseconds timeout)
{
    std::optional<QByteArray> none;
    std::optional<quint64> removalTurn(turn);
    auto swept = co_await sweep(std::move(service), std::move(account), std::move(none), removalTurn, deadline, timeout);
    co_return swept;
}
