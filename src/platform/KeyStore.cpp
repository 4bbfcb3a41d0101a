/*
 * Tags a keyring error with the store it came from and reads that tag back.
 */
#include "platform/KeyStore.h"

namespace {
// The store rides along as the error it wraps.
const QString storeDomain = QStringLiteral("keyStore");

QString nameOf(KeyStore store)
{
    return store == KeyStore::kwallet ? QStringLiteral("KWallet") : QStringLiteral("Secret Service keyring");
}
} // namespace

Error KeyStoreError::in(KeyStore store, const Error &error)
{
    const QString detail = nameOf(store) + QStringLiteral(": ") + error.detail();
    // For example, a detail of "no entry" becomes "KWallet: no entry", and the store's number goes
    // in an underlying error of the keyStore domain.
    return Error(error.domain(), error.code(), detail, Error(storeDomain, int(store), nameOf(store)));
}

std::optional<KeyStore> KeyStoreError::of(const Error &error)
{
    const Error *store = error.underlying();
    // Only an underlying error in the keyStore domain counts as a tag; its code is cast back to
    // the store.
    if (!store || store->domain() != storeDomain)
        return std::nullopt;
    return KeyStore(store->code());
}
