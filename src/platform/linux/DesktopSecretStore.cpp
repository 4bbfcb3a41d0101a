#include "platform/linux/DesktopSecretStore.h"

#include "platform/linux/KWalletSecretStore.h"
#include "platform/linux/SecretServicePresenceProbe.h"
#include "platform/linux/SessionBusCall.h"

namespace {
const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");

QDBusMessage askBus(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

// The names the bus lists in answer to `method`; none when it did not say.
QCoro::Task<std::optional<QStringList>> listedNames(QString method, QDeadlineTimer deadline)
{
    const QDBusMessage question = askBus(method);
    const auto answer = co_await SessionBusCall::arguments(question, deadline);
    if (!answer || answer->isEmpty())
        co_return std::nullopt;
    co_return answer->first().toStringList();
}

Error noStore()
{
    return Error(ErrorDomain::keyring, int(KeyringErrorCode::unavailable),
                 QStringLiteral("no key store runs, and the desktop's own cannot be started"));
}

// An error of `store`, named when the other store is there too.
Error said(const Error &error, KeyStore store, const KeyringRoad::Road &road)
{
    return road.other ? KeyStoreError::in(store, error) : error;
}
} // namespace

DesktopSecretStore::DesktopSecretStore(bool plasma5, std::unique_ptr<SecretStore> secretService, std::unique_ptr<SecretStore> kwallet)
    : m_plasma5(plasma5), m_secretService(std::move(secretService)), m_kwallet(std::move(kwallet))
{
}

SecretStore &DesktopSecretStore::store(KeyStore which)
{
    return which == KeyStore::kwallet ? *m_kwallet : *m_secretService;
}

QCoro::Task<KeyringRoad::Road> DesktopSecretStore::findRoad()
{
    // The bus itself answers at once even while a key store hangs.
    const QDeadlineTimer deadline(SecretServicePresenceProbe::limit);
    const QString listNames = QStringLiteral("ListNames");
    const auto running = co_await listedNames(listNames, deadline);
    if (!running)
        co_return KeyringRoad::Road{m_plasma5 ? KeyStore::kwallet : KeyStore::secretService, std::nullopt};
    KeyringRoad::Presence secretService{running->contains(secretServiceName), false};
    KeyringRoad::Presence kwallet{running->contains(KWalletSecretStore::busName), false};
    if (!(m_plasma5 ? kwallet : secretService).running) {
        const QString listActivatable = QStringLiteral("ListActivatableNames");
        const auto startable = co_await listedNames(listActivatable, deadline);
        if (startable) {
            secretService.activatable = startable->contains(secretServiceName);
            kwallet.activatable = startable->contains(KWalletSecretStore::busName);
        }
    }
    co_return KeyringRoad::choose(m_plasma5, secretService, kwallet);
}

QCoro::Task<Result<std::optional<QByteArray>, Error>> DesktopSecretStore::read(QString service, QString account)
{
    const KeyringRoad::Road road = co_await findRoad();
    if (!road.keyStore)
        co_return fail(noStore());
    auto secret = co_await store(*road.keyStore).read(service, account);
    if (!secret)
        co_return fail(said(secret.error(), *road.keyStore, road));
    if (*secret || !road.other)
        co_return secret;
    // Saved while the key's store was not there, or by another tool.
    auto copy = co_await store(*road.other).read(service, account);
    if (!copy)
        co_return fail(KeyStoreError::in(*road.other, copy.error()));
    co_return copy;
}

QCoro::Task<Result<SecretWrite, Error>> DesktopSecretStore::write(QString service, QString account, QByteArray secret)
{
    const KeyringRoad::Road road = co_await findRoad();
    if (!road.keyStore)
        co_return fail(noStore());
    auto written = co_await store(*road.keyStore).write(service, account, secret);
    if (!written)
        co_return fail(said(written.error(), *road.keyStore, road));
    if (!road.other)
        co_return written;
    SecretWrite stored = *written;
    if (stored.olderCopyLeft)
        stored.olderCopyLeft = KeyStoreError::in(*road.keyStore, *stored.olderCopyLeft);
    // The copy in the other store would be read once the new key is gone.
    const auto cleared = co_await store(*road.other).remove(service, account);
    if (!cleared)
        stored.olderCopyLeft = KeyStoreError::in(*road.other, cleared.error());
    co_return stored;
}

QCoro::Task<Result<void, Error>> DesktopSecretStore::remove(QString service, QString account)
{
    const KeyringRoad::Road road = co_await findRoad();
    if (!road.keyStore)
        co_return fail(noStore());
    // Both are asked, whatever the first says: as few copies as can be are left.
    const auto removed = co_await store(*road.keyStore).remove(service, account);
    if (road.other) {
        const auto copyRemoved = co_await store(*road.other).remove(service, account);
        if (!removed)
            co_return fail(said(removed.error(), *road.keyStore, road));
        if (!copyRemoved)
            co_return fail(KeyStoreError::in(*road.other, copyRemoved.error()));
    }
    co_return removed;
}
