#include "platform/linux/LibsecretItemSweep.h"

#include "platform/SecretStore.h"
#include "platform/linux/KeyringChangeOrder.h"
#include "platform/linux/SecretServicePresenceProbe.h"
#include "platform/linux/SecretText.h"

#include <QCoroSignal>
#include <QObject>
#include <QPointer>

// GLib's headers name struct members "signals", which Qt defines as a keyword. The session's
// path (to close it) is in libsecret's "unstable" part, unchanged for a decade.
#pragma push_macro("signals")
#undef signals
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <chrono>
#include <memory>
#include <optional>

namespace {
// The answer to one libsecret call, carried out of its callback and announced on a later turn of
// the event loop, so the sweep never runs inside libsecret's callback.
class Answer : public QObject
{
    Q_OBJECT
public:
    ~Answer() override
    {
        g_clear_object(&service);
        g_list_free_full(items, g_object_unref);
        g_clear_error(&error);
    }

    bool arrived = false;
    SecretService *service = nullptr; // an opened connection, owned
    GList *items = nullptr;           // a search's items, owned
    GError *error = nullptr;

Q_SIGNALS:
    void done();
};

// A call's user data. libsecret calls back exactly once, also after the sweep stopped waiting
// (when its answer is gone) or cancelled the call.
struct Caller
{
    QPointer<Answer> answer;
};

void deliver(gpointer data, SecretService *service, GList *items, GError *error)
{
    const std::unique_ptr<Caller> caller(static_cast<Caller *>(data));
    Answer *answer = caller->answer.data();
    if (!answer) {
        if (service)
            g_object_unref(service);
        g_list_free_full(items, g_object_unref);
        g_clear_error(&error);
        return;
    }
    answer->arrived = true;
    answer->service = service;
    answer->items = items;
    answer->error = error;
    QMetaObject::invokeMethod(answer, &Answer::done, Qt::QueuedConnection);
}

void opened(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    SecretService *service = secret_service_open_finish(result, &error);
    deliver(data, service, nullptr, error);
}

void searched(GObject *service, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    GList *items = secret_service_search_finish(SECRET_SERVICE(service), result, &error);
    deliver(data, nullptr, items, error);
}

void deleted(GObject *item, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    secret_item_delete_finish(SECRET_ITEM(item), result, &error);
    deliver(data, nullptr, nullptr, error);
}

struct Unref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};

// A connection of the sweep's own. libsecret never closes a session it opened (the keyring keeps
// it until the process leaves the bus): this one is closed when the sweep ends.
struct OwnConnection
{
    std::unique_ptr<Answer> opening;

    SecretService *service() const { return opening->service; }

    ~OwnConnection()
    {
        const gchar *session = secret_service_get_session_dbus_path(service());
        if (!session)
            return;
        auto *proxy = G_DBUS_PROXY(service());
        g_dbus_connection_call(g_dbus_proxy_get_connection(proxy), g_dbus_proxy_get_name(proxy), session,
                               "org.freedesktop.Secret.Session", "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                               nullptr, nullptr, nullptr);
    }
};

// Waits for the answer until the deadline; then cancels the call and gives none.
QCoro::Task<std::unique_ptr<Answer>> awaitAnswer(std::unique_ptr<Answer> answer, GCancellable *cancellable, QDeadlineTimer deadline)
{
    if (!answer->arrived)
        co_await qCoro(answer.get(), &Answer::done, std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));
    if (answer->arrived)
        co_return answer;
    g_cancellable_cancel(cancellable);
    co_return std::unique_ptr<Answer>();
}

Error keyringError(KeyringErrorCode code, const QString &what)
{
    return Error(ErrorDomain::keyring, int(code), what);
}

Error timedOut()
{
    return keyringError(KeyringErrorCode::timedOut, QStringLiteral("the keyring did not answer in time while older items were cleared"));
}

bool isGone(const GError *error)
{
    return g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)
        || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT);
}

QString attribute(GHashTable *attributes, const char *name)
{
    return QString::fromUtf8(static_cast<const char *>(g_hash_table_lookup(attributes, name)));
}

// Whether the item carries exactly the attributes QtKeychain files a text secret under.
bool hasKeychainAttributes(SecretItem *item, const QString &service, const QString &account)
{
    GHashTable *attributes = secret_item_get_attributes(item);
    const bool exact = g_hash_table_size(attributes) == 4 && attribute(attributes, "xdg:schema") == QLatin1String("org.qt.keychain")
        && attribute(attributes, "user") == account && attribute(attributes, "server") == service
        && attribute(attributes, "type") == QLatin1String("plaintext");
    g_hash_table_unref(attributes);
    return exact;
}

bool holds(SecretItem *item, const QByteArray &secret)
{
    SecretValue *value = secret_item_get_secret(item); // loaded by the search unless locked
    if (!value)
        return false;
    gsize length = 0;
    const gchar *data = secret_value_get(value, &length);
    const bool same = QByteArray::fromRawData(data, qsizetype(length)) == secret;
    secret_value_unref(value);
    return same;
}

// What a failed search or opening stands for: no Secret Service at all leaves nothing to sweep.
QCoro::Task<Result<void, Error>> unreachable(QString what, QDeadlineTimer deadline)
{
    const SecretServicePresence presence = co_await SecretServicePresenceProbe::ask(deadline);
    if (presence == SecretServicePresence::absent)
        co_return Result<void, Error>();
    co_return fail(keyringError(KeyringErrorCode::failed, what));
}

// Deletes every item filed under (service, account) but the one kept: with `secret`, an item exactly
// like QtKeychain's holding it (none such: nothing is deleted); without, none. With a `turn`, stops
// deleting once a newer change of the item began: the items found may be that change's.
QCoro::Task<Result<void, Error>> sweep(QString service, QString account, std::optional<QByteArray> secret, std::optional<quint64> turn,
                                       QDeadlineTimer deadline)
{
    const std::unique_ptr<GCancellable, Unref> cancellable(g_cancellable_new());

    // A connection of its own rather than libsecret's shared one: that one may have gone stale
    // (LibsecretConnection), and it is QtKeychain's to use and to drop.
    auto opening = std::make_unique<Answer>();
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable.get(), opened, new Caller{opening.get()});
    opening = co_await awaitAnswer(std::move(opening), cancellable.get(), deadline);
    if (!opening)
        co_return fail(timedOut());
    if (opening->error) {
        QString what = QString::fromUtf8(opening->error->message);
        auto failed = co_await unreachable(std::move(what), deadline);
        co_return failed;
    }
    const OwnConnection connection{std::move(opening)};

    auto search = std::make_unique<Answer>();
    {
        GHashTable *attributes = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
        g_hash_table_insert(attributes, g_strdup("user"), g_strdup(account.toUtf8().constData()));
        g_hash_table_insert(attributes, g_strdup("server"), g_strdup(service.toUtf8().constData()));
        const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
        secret_service_search(connection.service(), nullptr, attributes, flags, cancellable.get(), searched, new Caller{search.get()});
        g_hash_table_unref(attributes);
    }
    const auto found = co_await awaitAnswer(std::move(search), cancellable.get(), deadline);
    if (!found)
        co_return fail(timedOut());
    if (found->error) {
        QString what = QString::fromUtf8(found->error->message);
        auto failed = co_await unreachable(std::move(what), deadline);
        co_return failed;
    }

    SecretItem *kept = nullptr;
    for (GList *it = found->items; secret && it && !kept; it = it->next) {
        auto *item = static_cast<SecretItem *>(it->data);
        if (hasKeychainAttributes(item, service, account) && holds(item, *secret))
            kept = item;
    }
    if (secret && !kept)
        co_return Result<void, Error>();

    std::optional<Error> failure;
    for (GList *it = found->items; it; it = it->next) {
        auto *item = static_cast<SecretItem *>(it->data);
        if (item == kept)
            continue;
        if (turn && !KeyringChangeOrder::isLatest(service, account, *turn))
            break;
        auto removal = std::make_unique<Answer>();
        secret_item_delete(item, cancellable.get(), deleted, new Caller{removal.get()});
        const auto answer = co_await awaitAnswer(std::move(removal), cancellable.get(), deadline);
        if (!answer)
            co_return fail(timedOut());
        if (!answer->error || isGone(answer->error) || failure)
            continue;
        const auto code = g_error_matches(answer->error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) ? KeyringErrorCode::accessDenied
                                                                                              : KeyringErrorCode::failed;
        const QString what = secret ? QStringLiteral("an older item could not be deleted: %1") : QStringLiteral("an item could not be deleted: %1");
        failure = keyringError(code, what.arg(QString::fromUtf8(answer->error->message)));
    }
    if (failure)
        co_return fail(*failure);
    co_return Result<void, Error>();
}
} // namespace

QCoro::Task<Result<void, Error>> LibsecretItemSweep::keepOnly(QString service, QString account, QByteArray secret, QDeadlineTimer deadline)
{
    std::optional<QByteArray> kept(SecretText::asLibsecretHolds(secret));
    std::optional<quint64> noTurn;
    auto swept = co_await sweep(std::move(service), std::move(account), std::move(kept), noTurn, deadline);
    co_return swept;
}

QCoro::Task<Result<void, Error>> LibsecretItemSweep::removeAll(QString service, QString account, quint64 turn, QDeadlineTimer deadline)
{
    std::optional<QByteArray> none;
    std::optional<quint64> removalTurn(turn);
    auto swept = co_await sweep(std::move(service), std::move(account), std::move(none), removalTurn, deadline);
    co_return swept;
}

#include "LibsecretItemSweep.moc"
