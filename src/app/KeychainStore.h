#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "platform/SecretStore.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The user's API key for the hosted model service, kept as one item of the user's keyring
// (service = the app id, account "openai_api_key") and nowhere else. The key is stored exactly as
// given (no trimming) as UTF-8, and is never logged by this store.
//
// Calls are coroutines that finish on the main thread on a later turn of the event loop, within
// the keyring's time limit; callers co_await them or use QCoro::connect:
//   const auto key = co_await store.read();
//   if (!key)             -> the keyring failed (key.error(): domain "keyring", KeyringErrorCode)
//   else if (!key->has_value()) -> no key stored (or stored bytes that are not UTF-8)
//   else                  -> **key is the key
//   const auto saved = co_await store.save(text);
//   if (!saved) -> the key may not be stored: tell the user (never treat it as stored)
//   else if (saved->olderCopyLeft) -> stored, but an older copy is left (a locked keyring): say so
// A caller that only needs "the key or nothing" treats a failure as no key.
// A value type: copies share the same keyring; the secret store must outlive every call.
class KeychainStore
{
public:
    static inline const QString apiKeyAccount = QStringLiteral("openai_api_key");

    KeychainStore(SecretStore &secrets, QString service, QString account);

    // The application's API key in `secrets`: service = the app id, account apiKeyAccount.
    static KeychainStore forApiKey(SecretStore &secrets);

    const QString &service() const { return m_service; }
    const QString &account() const { return m_account; }

    QCoro::Task<Result<std::optional<QString>, Error>> read() const;
    // Adds the item or replaces its data (the empty text is stored as empty data). Fails with
    // invalidText, touching nothing, when the text is not valid Unicode (a lone surrogate).
    QCoro::Task<Result<SecretWrite, Error>> save(QString key) const;
    // Deletes the item; a missing item is not an error.
    QCoro::Task<Result<void, Error>> remove() const;

private:
    SecretStore *m_secrets;
    QString m_service;
    QString m_account;
};
