#pragma once

#include "platform/SecretStore.h"

#include <chrono>

// The desktop's Secret Service (gnome-keyring, KWallet's bridge, ...) through QtKeychain.
// QtKeychain's plain-text fallback is always off: with no keyring running on the desktop (nothing
// owns the Secret Service's name on the session bus, none can be started) a call fails with
// "unavailable".
// Each call gives up after the time limit ("timedOut"); the keyring job is then left to finish
// on its own (it may not be destroyed while the keyring still answers into it). A call that fails
// in a way that says nothing of the keyring itself (not locked or refused, absent, or silent) is
// made once more on a fresh connection within that limit: a keyring daemon that restarted while
// Lumko runs is used again at once. A write or removal is not made once more when a newer write or
// removal of the same item (by any store of this process) began meanwhile, as QtKeychain would run
// it after the newer one and undo that: it fails with "failed", its one try having failed.
//
// One item per secret: other tools (`secret-tool store` without QtKeychain's xdg:schema attribute)
// and binary writes file items that QtKeychain's store does not replace and its read may still
// return, and other collections may hold older copies. So a write, once the secret is stored,
// deletes every other item with the secret's user and server attributes (LibsecretItemSweep),
// within the same time limit; a removal deletes them all. When a write's cleanup fails, the secret
// is read back: the write fails with the cleanup's error only when the read returns something else,
// and else succeeds saying that an older copy is left (SecretWrite). A removal that leaves an item
// (a locked one: accessDenied) fails.
//
// Secrets are kept as text: writing bytes that are not UTF-8 fails with invalidText and changes
// nothing. A read that finds no item because the keyring is locked fails with accessDenied, never
// "no item".
class QtKeychainSecretStore final : public SecretStore
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{20000};

    explicit QtKeychainSecretStore(std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;

private:
    std::chrono::milliseconds m_timeout;
};
