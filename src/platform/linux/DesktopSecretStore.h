#pragma once

#include "platform/KeyStore.h"
#include "platform/SecretStore.h"
#include "platform/linux/KeyringRoad.h"

#include <memory>

// The desktop's key stores as one: each call asks the session bus (with a short limit) which of
// the Secret Service's store and KWallet's runs or can be started, and KeyringRoad says where the
// key goes. One key is one key:
// - a read that finds no key in the key's store reads the other store that runs, and gives what it
//   finds (a copy there that cannot be read fails, never "no key");
// - a save goes to the key's store, then removes Lumko's copies in the other store that runs; one
//   that cannot be removed leaves the save stored, saying so (SecretWrite::olderCopyLeft);
// - a removal removes the copies in both, and fails when either is left.
// While both stores are there, errors name the store they come from (KeyStoreError). A bus that
// does not say keeps the desktop's own store alone. Main thread only.
class DesktopSecretStore final : public SecretStore
{
public:
    DesktopSecretStore(bool plasma5, std::unique_ptr<SecretStore> secretService, std::unique_ptr<SecretStore> kwallet);

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;

private:
    QCoro::Task<KeyringRoad::Road> findRoad();
    SecretStore &store(KeyStore which);

    bool m_plasma5;
    std::unique_ptr<SecretStore> m_secretService;
    std::unique_ptr<SecretStore> m_kwallet;
};
