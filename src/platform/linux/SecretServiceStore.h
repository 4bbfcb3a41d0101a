#pragma once

#include "platform/SecretStore.h"

#include <chrono>

// The desktop's Secret Service (gnome-keyring, KeePassXC, ...), spoken to through libsecret. Items
// are filed where QtKeychain filed them for earlier builds, so their keys are found and replaced:
// schema org.qt.keychain with the attributes user (the account), server (the service) and type
// (plaintext), labelled with the service, in the default collection. A read looks items up by
// user, server and type alone, as QtKeychain did, so an item filed without the xdg:schema
// attribute (`secret-tool store` as the README once showed it) is read too. Nothing falls back to a
// plain file: with no keyring on the desktop (nothing owns the Secret Service's name on the session
// bus and none can be started, or no session bus at all) a call fails with "unavailable". Only a
// call connects to the Secret Service, so only a call starts a keyring that can be started.
// A session bus that goes away while Lumko runs ends nothing: calls then fail as without one.
//
// Each call gives up after the time limit ("timedOut"): the libsecret call under way is cancelled,
// and nothing more runs for it. A call that fails in a way that says nothing of the keyring itself
// (not locked or refused, absent, or silent) is made once more on a fresh connection within that
// limit: a keyring daemon that restarted while Lumko runs is used again at once. So is a call
// whose keyring went away while it ran (it had connected, and then no keyring owned the name):
// it first waits, a few seconds at most and within the limit, for a keyring to own the Secret
// Service's name again, so that a daemon restarting during the call is used once it is back;
// only a keyring still absent then is "unavailable". A write or removal is not made once more
// when a newer write or removal of the same item (by any store of this process) began meanwhile,
// as it would come after the newer one and undo that: it fails with "failed", its one try having
// failed.
//
// One item per secret: other tools (`secret-tool store` without the xdg:schema attribute) and
// binary writes file items that a store does not replace and a lookup may still return, and other
// collections may hold older copies. So a write, once the secret is stored, deletes every other
// item with the secret's user and server attributes (LibsecretItemSweep), within the same time
// limit; a removal deletes them all. When a write's cleanup fails, the secret is read back: the
// write fails with the cleanup's error only when the read returns something else, and else
// succeeds saying that an older copy is left (SecretWrite). A removal that leaves an item (a
// locked one: accessDenied) fails.
//
// Secrets are kept as text: writing bytes that are not UTF-8 fails with invalidText and changes
// nothing. A read that finds no item because the keyring is locked fails with accessDenied, never
// "no item". Main thread only.
class SecretServiceStore final : public SecretStore
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{20000};

    explicit SecretServiceStore(std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;

private:
    std::chrono::milliseconds m_timeout;
};
