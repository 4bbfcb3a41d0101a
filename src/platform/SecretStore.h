#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "platform/KeyStore.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// Codes of the "keyring" error domain.
enum class KeyringErrorCode {
    unavailable = 1,  // no keyring runs on this desktop: nothing owns the Secret Service's name on the
                      // session bus and none could be started, or there is no session bus at all
    accessDenied = 2, // the keyring is there but refused (locked and not unlocked, access dismissed)
    timedOut = 3,     // the keyring is there but did not answer within the time limit (hung, or
                      // waiting on an unlock prompt nobody answered)
    failed = 4,       // any other keyring failure
    invalidText = 5,  // the text to store cannot be encoded as UTF-8 without loss
};

// The user's keyring: secrets filed by (service, account). Secrets never fall back to a plain
// file, and are never logged.
//
// Every call is a coroutine started at once and finished on the main thread on a later turn of
// the event loop, never longer than the implementation's time limit. A call that timed out may
// still complete in the keyring later. Arguments are taken by value; the store itself must
// outlive its calls. Main thread only.
//   auto secret = co_await store.read(service, account);
//   if (!secret) ... secret.error() ...; else if (!*secret) ... no item ...; else use **secret

// A write that stored the secret: a read now returns it. An older copy of the item that could not
// be deleted (in a locked collection, say) is left beside it, and `olderCopyLeft` says why
// (accessDenied: locked or refused; timedOut; failed); a read finds that copy once the new one is
// gone. A copy left in the other of the desktop's two key stores is named by that error
// (KeyStoreError::of). None when no older copy is known to be left.
// `storedAside` names the store the secret went to when that is not the desktop's own key store,
// which did not run: the user is told where the key is.
struct SecretWrite
{
    std::optional<Error> olderCopyLeft;
    std::optional<KeyStore> storedAside = std::nullopt;
};

class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // The item's data; absent (and no error) when there is no such item.
    virtual QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) = 0;
    // Adds the item, or replaces the data of the existing one. Fails only when a read may not
    // return the new secret.
    virtual QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) = 0;
    // Deletes the item, every copy of it; deleting a missing item succeeds. Fails when a copy is
    // left (in a locked collection, say).
    virtual QCoro::Task<Result<void, Error>> remove(QString service, QString account) = 0;
};
