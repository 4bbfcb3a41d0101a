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

bool runs(KeyStore store, const KeyringRoad::Road &road)
{
    return road.keyStore == store || road.other == store;
}

// The store that holds the key saved last does not run.
Error keptWhereNotRunning(KeyStore store, const QString &outcome)
{
    const QString detail = QStringLiteral("the key you saved last is kept here, and it isn't running") + outcome;
    return KeyStoreError::in(store, Error(ErrorDomain::keyring, int(KeyringErrorCode::unavailable), detail));
}

// A save not answered in time may land yet.
bool mayLand(const Error &error)
{
    return error.domain() == ErrorDomain::keyring && KeyringErrorCode(error.code()) == KeyringErrorCode::timedOut;
}
} // namespace

DesktopSecretStore::DesktopSecretStore(bool plasma5, Store secretService, Store kwallet, QString lastSaveFile, RoadFinder roads)
    : m_plasma5(plasma5), m_secretService(std::move(secretService)), m_kwallet(std::move(kwallet)), m_lastSave(std::move(lastSaveFile)),
      m_roads(std::move(roads))
{
}

SecretStore &DesktopSecretStore::store(KeyStore which)
{
    return which == KeyStore::kwallet ? *m_kwallet.calls : *m_secretService.calls;
}

StoredCopyProbe &DesktopSecretStore::copies(KeyStore which)
{
    return which == KeyStore::kwallet ? *m_kwallet.copies : *m_secretService.copies;
}

QCoro::Task<KeyringRoad::Road> DesktopSecretStore::findRoad()
{
    if (m_roads) {
        const KeyringRoad::Road given = co_await m_roads();
        co_return given;
    }
    const KeyringRoad::Road asked = co_await busRoad();
    co_return asked;
}

QCoro::Task<KeyringRoad::Road> DesktopSecretStore::busRoad()
{
    // The bus itself answers at once even while a key store hangs.
    const QDeadlineTimer deadline(SecretServicePresenceProbe::limit);
    const QString listNames = QStringLiteral("ListNames");
    const auto running = co_await listedNames(listNames, deadline);
    if (!running)
        co_return KeyringRoad::Road{own(), std::nullopt};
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
    // The store the user's last save went to is read first: their last act stands over an older key.
    const std::optional<KeyStore> kept = m_lastSave.storeOf(service, account);
    if (kept && !runs(*kept, road))
        co_return fail(keptWhereNotRunning(*kept, QString()));
    const bool keptInOther = kept && kept == road.other;
    const KeyStore first = keptInOther ? *kept : *road.keyStore;
    const std::optional<KeyStore> second = keptInOther ? road.keyStore : road.other;
    auto secret = co_await store(first).read(service, account);
    if (!secret)
        co_return fail(said(secret.error(), first, road));
    if (*secret || !second)
        co_return secret;
    // Saved while the key's store was not there, or by another tool. The other store is opened
    // only for a copy it holds; one it can't say it lacks may be there: never "no key" then.
    if (!keptInOther) {
        const auto there = co_await copies(*second).holdsCopy(service, account);
        if (!there)
            co_return fail(KeyStoreError::in(*second, there.error()));
        if (!*there)
            co_return secret;
    }
    auto copy = co_await store(*second).read(service, account);
    if (!copy)
        co_return fail(KeyStoreError::in(*second, copy.error()));
    co_return copy;
}

QCoro::Task<Result<SecretWrite, Error>> DesktopSecretStore::write(QString service, QString account, QByteArray secret)
{
    const KeyringRoad::Road road = co_await findRoad();
    if (!road.keyStore)
        co_return fail(noStore());
    const std::optional<KeyStore> aside = *road.keyStore == own() ? std::nullopt : road.keyStore;
    auto written = co_await store(*road.keyStore).write(service, account, secret);
    if (written || mayLand(written.error()))
        m_lastSave.note(service, account, aside);
    if (!written)
        co_return fail(said(written.error(), *road.keyStore, road));
    SecretWrite stored = *written;
    stored.storedAside = aside;
    if (!road.other)
        co_return stored;
    if (stored.olderCopyLeft)
        stored.olderCopyLeft = KeyStoreError::in(*road.keyStore, *stored.olderCopyLeft);
    // The copy in the other store would be read once the new key is gone. That store is opened only
    // for a copy it holds; one it can't say it lacks is said as maybe left.
    const auto there = co_await copies(*road.other).holdsCopy(service, account);
    if (!there) {
        stored.olderCopyLeft = KeyStoreError::in(*road.other, there.error());
        co_return stored;
    }
    if (!*there)
        co_return stored;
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
    const std::optional<KeyStore> kept = m_lastSave.storeOf(service, account);
    // Both are asked, whatever the first says: as few copies as can be are left.
    const auto removed = co_await store(*road.keyStore).remove(service, account);
    std::optional<Error> otherLeft;
    if (road.other) {
        // The other store is opened only for a copy it holds (or the key saved last); one it can't
        // say it lacks may be left, and the removal says so.
        bool there = kept == road.other;
        if (!there) {
            const auto asked = co_await copies(*road.other).holdsCopy(service, account);
            if (!asked)
                otherLeft = KeyStoreError::in(*road.other, asked.error());
            else
                there = *asked;
        }
        if (there) {
            const auto copyRemoved = co_await store(*road.other).remove(service, account);
            if (!copyRemoved)
                otherLeft = KeyStoreError::in(*road.other, copyRemoved.error());
        }
    }
    if (!removed)
        co_return fail(said(removed.error(), *road.keyStore, road));
    if (otherLeft)
        co_return fail(*otherLeft);
    if (kept && !runs(*kept, road))
        co_return fail(keptWhereNotRunning(*kept, QStringLiteral(", so it was not removed")));
    m_lastSave.note(service, account, std::nullopt);
    co_return removed;
}
