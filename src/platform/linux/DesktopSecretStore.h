#pragma once

#include "platform/KeyStore.h"
#include "platform/SecretStore.h"
#include "platform/linux/KeyringRoad.h"
#include "platform/linux/LastSaveStoreFile.h"
#include "platform/linux/StoredCopyProbe.h"

#include <functional>
#include <memory>

// The desktop's key stores as one: each call asks the session bus (with a short limit) which of
// the Secret Service's store and KWallet's runs or can be started, and KeyringRoad says where the
// key goes. One key is one key:
// - a read that finds no key in the key's store reads the other store that runs, and gives what it
//   finds (a copy there that cannot be read fails, never "no key");
// - a save goes to the key's store, then removes Lumko's copies in the other store that runs; one
//   that cannot be removed leaves the save stored, saying so (SecretWrite::olderCopyLeft);
// - a removal removes the copies in both, and fails when either is left.
// The other store is someone else's as far as the user knows: it is first asked whether it holds a
// copy in a way that cannot prompt (StoredCopyProbe), and opened or unlocked only for a copy that
// is there. A question it does not answer is never taken for "no copy": the call fails, or says a
// copy may be left, naming that store.
//
// A save that goes to a store that is not the desktop's own (which did not run) says so
// (SecretWrite::storedAside), and that store is noted (LastSaveStoreFile) until a save goes to the
// desktop's own store or a removal removes every copy: the user's last save stands over an older
// key the desktop's own store may still hold once it is back. While noted, a read reads that store
// first; when it does not run, a read or removal fails with "unavailable" naming it.
//
// While both stores are there, errors name the store they come from (KeyStoreError). A bus that
// does not say keeps the desktop's own store alone. Main thread only.
class DesktopSecretStore final : public SecretStore
{
public:
    // One of the two stores: its calls, and the question that cannot prompt (often one object).
    struct Store
    {
        std::shared_ptr<SecretStore> calls;
        std::shared_ptr<StoredCopyProbe> copies;
    };
    // Which stores run for the next call; the session bus says when none is given.
    using RoadFinder = std::function<QCoro::Task<KeyringRoad::Road>()>;

    DesktopSecretStore(bool plasma5, Store secretService, Store kwallet, QString lastSaveFile, RoadFinder roads = {});

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;

private:
    QCoro::Task<KeyringRoad::Road> findRoad();
    QCoro::Task<KeyringRoad::Road> busRoad();
    SecretStore &store(KeyStore which);
    StoredCopyProbe &copies(KeyStore which);
    KeyStore own() const { return m_plasma5 ? KeyStore::kwallet : KeyStore::secretService; }

    bool m_plasma5;
    Store m_secretService;
    Store m_kwallet;
    LastSaveStoreFile m_lastSave;
    RoadFinder m_roads;
};
