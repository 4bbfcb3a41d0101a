#include "platform/linux/DesktopSecretStore.h"

#include "platform/linux/KWalletSecretStore.h"
#include "platform/linux/KeyringRoad.h"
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
} // namespace

DesktopSecretStore::DesktopSecretStore(bool plasma5, std::unique_ptr<SecretStore> secretService, std::unique_ptr<SecretStore> kwallet)
    : m_plasma5(plasma5), m_secretService(std::move(secretService)), m_kwallet(std::move(kwallet))
{
}

QCoro::Task<SecretStore *> DesktopSecretStore::road()
{
    // The bus itself answers at once even while a key store hangs.
    const QDeadlineTimer deadline(SecretServicePresenceProbe::limit);
    const QString listNames = QStringLiteral("ListNames");
    const auto running = co_await listedNames(listNames, deadline);
    if (!running)
        co_return m_secretService.get();
    KeyringRoad::Presence secretService{running->contains(secretServiceName), false};
    KeyringRoad::Presence kwallet{running->contains(KWalletSecretStore::busName), false};
    if (!secretService.running && !kwallet.running) {
        const QString listActivatable = QStringLiteral("ListActivatableNames");
        const auto startable = co_await listedNames(listActivatable, deadline);
        if (startable) {
            secretService.activatable = startable->contains(secretServiceName);
            kwallet.activatable = startable->contains(KWalletSecretStore::busName);
        }
    }
    const bool onKWallet = KeyringRoad::choose(m_plasma5, secretService, kwallet) == KeyringRoad::Store::kwallet;
    co_return onKWallet ? m_kwallet.get() : m_secretService.get();
}

QCoro::Task<Result<std::optional<QByteArray>, Error>> DesktopSecretStore::read(QString service, QString account)
{
    SecretStore *store = co_await road();
    auto secret = co_await store->read(service, account);
    co_return secret;
}

QCoro::Task<Result<SecretWrite, Error>> DesktopSecretStore::write(QString service, QString account, QByteArray secret)
{
    SecretStore *store = co_await road();
    auto written = co_await store->write(service, account, secret);
    co_return written;
}

QCoro::Task<Result<void, Error>> DesktopSecretStore::remove(QString service, QString account)
{
    SecretStore *store = co_await road();
    auto removed = co_await store->remove(service, account);
    co_return removed;
}
