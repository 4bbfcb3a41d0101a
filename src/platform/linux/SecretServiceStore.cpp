#include "platform/linux/SecretServiceStore.h"

#include "platform/linux/KeyringChangeOrder.h"
#include "platform/linux/LibsecretCall.h"
#include "platform/linux/LibsecretConnection.h"
#include "platform/linux/LibsecretItemSweep.h"
#include "platform/linux/SecretServiceLockProbe.h"
#include "platform/linux/SecretServicePresenceProbe.h"
#include "platform/linux/SecretText.h"

#include <QDeadlineTimer>

#include <memory>

namespace {
struct ValueUnref
{
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueUnref>;

// A keyring call to make, as often as it takes.
struct Order
{
    enum class Kind { read, write, remove };
    Kind kind;
    QString service;
    QString account;
    QByteArray secret; // to write
    quint64 turn = 0;  // a write's or removal's turn in KeyringChangeOrder
};

// A read's secret; nothing for a write or a removal.
using Outcome = Result<std::optional<QByteArray>, Error>;

// What one try came to, and whether it reached a keyring (its connection was set up).
struct Attempt
{
    Outcome outcome;
    bool connected = false;
};

// How long a call that lost its keyring waits for one to own the Secret Service's name again: a
// daemon that restarts (an update, a crash under a service manager) is back well within it.
constexpr std::chrono::milliseconds restartAllowance{5000};

// The secret of the item filed with the given type, as QtKeychain looked it up: by the attributes
// alone, whatever the item's schema (an unlock prompt for a locked one included); none when there
// is none.
QCoro::Task<Outcome> lookup(SecretService *connection, Order order, const char *type, QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    const LibsecretCall::Attributes attributes =
        LibsecretCall::attributes({{"user", order.account}, {"server", order.service}, {"type", QString::fromLatin1(type)}});
    const LibsecretCall::Start start = [&](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_lookup(connection, nullptr, attributes.get(), cancellable, callback, data);
    };
    const auto answer = co_await LibsecretCall::run(start, deadline);
    if (!answer)
        co_return fail(LibsecretConnection::timedOut(timeout));
    GError *error = nullptr;
    const Value value(secret_service_lookup_finish(connection, answer.get(), &error));
    if (error) {
        Error failed = co_await LibsecretCall::keyringError(error, deadline);
        co_return fail(std::move(failed));
    }
    if (!value)
        co_return std::optional<QByteArray>();
    gsize length = 0;
    const gchar *data = secret_value_get(value.get(), &length);
    co_return std::optional<QByteArray>(QByteArray(data, qsizetype(length)));
}

QCoro::Task<Outcome> readOnce(SecretService *connection, Order order, QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    const char *plaintext = "plaintext";
    auto text = co_await lookup(connection, order, plaintext, deadline, timeout);
    if (!text || *text)
        co_return text;
    // Binary secrets, which QtKeychain filed base64-encoded, are read as QtKeychain read them.
    const char *base64 = "base64";
    auto binary = co_await lookup(connection, order, base64, deadline, timeout);
    if (!binary)
        co_return binary;
    if (*binary)
        co_return std::optional<QByteArray>(QByteArray::fromBase64(**binary));
    // A locked item whose unlock was dismissed (or whose prompt could not be shown) also comes
    // back as "not found"; the user must be told to unlock, not to enter the key again.
    const bool locked = co_await SecretServiceLockProbe::isLocked(connection, order.service, order.account, deadline);
    if (locked)
        co_return fail(Error(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied), QStringLiteral("the collection holding the item is locked")));
    co_return std::optional<QByteArray>();
}

QCoro::Task<Outcome> storeOnce(SecretService *connection, Order order, QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    const LibsecretCall::Attributes attributes =
        LibsecretCall::attributes({{"user", order.account}, {"server", order.service}, {"type", QStringLiteral("plaintext")}});
    const QByteArray label = order.service.toUtf8();
    const Value value(secret_value_new(order.secret.constData(), gssize(order.secret.size()), "text/plain"));
    const LibsecretCall::Start start = [&](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        secret_service_store(connection, LibsecretCall::keychainSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.constData(),
                             value.get(), cancellable, callback, data);
    };
    const auto answer = co_await LibsecretCall::run(start, deadline);
    if (!answer)
        co_return fail(LibsecretConnection::timedOut(timeout));
    GError *error = nullptr;
    if (!secret_service_store_finish(connection, answer.get(), &error)) {
        Error failed = co_await LibsecretCall::keyringError(error, deadline);
        co_return fail(std::move(failed));
    }
    co_return std::optional<QByteArray>();
}

// Makes the call once, and says what came of it: a read's secret (or none), or the keyring error,
// and whether the call got as far as a connection.
QCoro::Task<Attempt> runOnce(Order order, QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    const auto connected = co_await LibsecretConnection::get(deadline, timeout);
    if (!connected)
        co_return Attempt{fail(connected.error()), false};
    if (order.kind == Order::Kind::remove) {
        // Every copy, in every collection, locked ones included (a locked one fails the removal).
        const auto swept = co_await LibsecretItemSweep::removeAll(order.service, order.account, order.turn, deadline, timeout);
        if (!swept)
            co_return Attempt{fail(swept.error()), true};
        co_return Attempt{std::optional<QByteArray>(), true};
    }
    if (order.kind == Order::Kind::read) {
        auto read = co_await readOnce(connected->get(), order, deadline, timeout);
        co_return Attempt{std::move(read), true};
    }
    auto stored = co_await storeOnce(connected->get(), order, deadline, timeout);
    co_return Attempt{std::move(stored), true};
}

// Makes the call as runOnce() does, and once more on a fresh connection before the deadline when
// the keyring may have been replaced under it. A failure that says nothing of the keyring itself
// (neither locked nor refused, absent, or silent) may come from a connection gone stale: the
// keyring daemon ended and another one took its place, which does not know the session opened on
// the first. A keyring that was there and is gone ("unavailable" once connected) may be
// restarting: the call waits a little for one to own the Secret Service's name again. A write or
// removal is made once more only while no newer change of the same item has begun: it would come
// after the newer one and undo it.
QCoro::Task<Outcome> runFresh(Order order, QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    auto first = co_await runOnce(order, deadline, timeout);
    if (first.outcome.ok() || deadline.hasExpired())
        co_return std::move(first.outcome);
    const auto code = KeyringErrorCode(first.outcome.error().code());
    const bool wentAway = code == KeyringErrorCode::unavailable && first.connected;
    if (code != KeyringErrorCode::failed && !wentAway)
        co_return std::move(first.outcome);
    LibsecretConnection::drop();
    if (wentAway) {
        QDeadlineTimer wait(restartAllowance);
        if (deadline < wait)
            wait = deadline;
        const bool back = co_await SecretServicePresenceProbe::waitForOwner(wait);
        // Still absent with no time left to try: as the first try said.
        if (!back && deadline.hasExpired())
            co_return std::move(first.outcome);
    }
    if (order.kind != Order::Kind::read && !KeyringChangeOrder::isLatest(order.service, order.account, order.turn))
        co_return fail(Error(ErrorDomain::keyring, int(KeyringErrorCode::failed),
                             QStringLiteral("not made again: a newer change of the item came first (%1)").arg(first.outcome.error().description())));
    auto second = co_await runOnce(order, deadline, timeout);
    co_return std::move(second.outcome);
}
} // namespace

SecretServiceStore::SecretServiceStore(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

QCoro::Task<Result<std::optional<QByteArray>, Error>> SecretServiceStore::read(QString service, QString account)
{
    const auto timeout = m_timeout;
    const QDeadlineTimer deadline(timeout);
    const Order order{Order::Kind::read, service, account, {}};
    auto secret = co_await runFresh(order, deadline, timeout);
    co_return secret;
}

QCoro::Task<Result<SecretWrite, Error>> SecretServiceStore::write(QString service, QString account, QByteArray secret)
{
    const auto timeout = m_timeout;
    // Secrets are kept as text (other keyring tools show them as they are).
    if (!SecretText::isUtf8(secret))
        co_return fail(Error(ErrorDomain::keyring, int(KeyringErrorCode::invalidText), QStringLiteral("the secret is not UTF-8 text")));
    const QDeadlineTimer deadline(timeout);
    const Order order{Order::Kind::write, service, account, secret, KeyringChangeOrder::begin(service, account)};
    const auto stored = co_await runFresh(order, deadline, timeout);
    if (!stored)
        co_return fail(stored.error());
    // Stored first, so that no failure from here on loses the key.
    const auto swept = co_await LibsecretItemSweep::keepOnly(service, account, secret, deadline, timeout);
    if (swept.ok())
        co_return SecretWrite{};
    // An older copy may be left, which a read may still return. Only a read that does return
    // something else makes the write a failure: the keyring said it stored the secret.
    if (deadline.hasExpired())
        co_return SecretWrite{swept.error()};
    const Order readBack{Order::Kind::read, service, account, {}};
    const auto back = co_await runOnce(readBack, deadline, timeout);
    if (back.outcome.ok() && *back.outcome != std::optional<QByteArray>(secret))
        co_return fail(swept.error());
    co_return SecretWrite{swept.error()};
}

QCoro::Task<Result<void, Error>> SecretServiceStore::remove(QString service, QString account)
{
    const auto timeout = m_timeout;
    const QDeadlineTimer deadline(timeout);
    const Order order{Order::Kind::remove, service, account, {}, KeyringChangeOrder::begin(service, account)};
    const auto removed = co_await runFresh(order, deadline, timeout);
    if (!removed)
        co_return fail(removed.error());
    co_return Result<void, Error>();
}
