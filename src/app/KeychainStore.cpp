/*
 * Maps the store's three calls onto SecretStore's read, write and remove for one service and
 * account pair, turning text into UTF-8 bytes on the way in and back into text on the way out.
 * Each public method copies its pointer and strings into a free coroutine, so the running task
 * does not depend on the KeychainStore object that started it. Encoding faults are settled here:
 * stored bytes that are not UTF-8 read as no key, and text that cannot be encoded is refused
 * before the keyring is touched.
 */
#include "app/KeychainStore.h"

#include "BuildInfo.h"
#include "platform/SecretStore.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {
// The coroutines take everything by value: a store copied by the caller may be gone before the
// keyring answers.
QCoro::Task<Result<std::optional<QString>, Error>> readKey(SecretStore *secrets, QString service, QString account)
{
    auto data = co_await secrets->read(std::move(service), std::move(account));
    // The outer Result says whether the keyring answered; the inner optional says whether the item
    // exists.
    if (!data)
        co_return fail(data.error());
    if (!data->has_value())
        co_return std::optional<QString>();
    // The whole item is decoded in one call, so no decoder state carries over; a malformed byte
    // sets hasError and the item is then reported as absent, not as a failure.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString key = decoder.decode(**data);
    if (decoder.hasError())
        co_return std::optional<QString>();
    co_return std::optional<QString>(key);
}

QCoro::Task<Result<SecretWrite, Error>> saveKey(SecretStore *secrets, QString service, QString account, QByteArray bytes)
{
    auto written = co_await secrets->write(std::move(service), std::move(account), std::move(bytes));
    co_return written;
}

// Wraps an error in a task, so save() returns the same task type on both of its branches.
QCoro::Task<Result<SecretWrite, Error>> refuse(Error error) { co_return fail(std::move(error)); }

QCoro::Task<Result<void, Error>> removeKey(SecretStore *secrets, QString service, QString account)
{
    auto removed = co_await secrets->remove(std::move(service), std::move(account));
    co_return removed;
}
} // namespace

KeychainStore::KeychainStore(SecretStore &secrets, QString service, QString account)
    : m_secrets(&secrets), m_service(std::move(service)), m_account(std::move(account))
{
}

KeychainStore KeychainStore::forApiKey(SecretStore &secrets)
{
    // The service is the build's app id and the account is the fixed apiKeyAccount.
    return KeychainStore(secrets, QString::fromUtf8(BuildInfo::appId), apiKeyAccount);
}

QCoro::Task<Result<std::optional<QString>, Error>> KeychainStore::read() const
{
    return readKey(m_secrets, m_service, m_account);
}

QCoro::Task<Result<SecretWrite, Error>> KeychainStore::save(QString key) const
{
    // Encoding happens synchronously, before any keyring call, so a key with a lone surrogate is
    // refused and the stored item is left as it was.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes = encoder.encode(key);
    if (encoder.hasError())
        return refuse(Error(ErrorDomain::keyring, int(KeyringErrorCode::invalidText),
                            QStringLiteral("the key is not valid Unicode text")));
    return saveKey(m_secrets, m_service, m_account, std::move(bytes));
}

QCoro::Task<Result<void, Error>> KeychainStore::remove() const
{
    return removeKey(m_secrets, m_service, m_account);
}
