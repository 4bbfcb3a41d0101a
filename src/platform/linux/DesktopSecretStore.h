#pragma once

#include "platform/SecretStore.h"

#include <memory>

// The desktop's key store: each call goes to the Secret Service's store or to KWallet's, as
// KeyringRoad chooses from what the session bus says at that moment (asked with a short limit; a
// bus that does not say keeps the Secret Service's road). Main thread only.
class DesktopSecretStore final : public SecretStore
{
public:
    DesktopSecretStore(bool plasma5, std::unique_ptr<SecretStore> secretService, std::unique_ptr<SecretStore> kwallet);

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;

private:
    QCoro::Task<SecretStore *> road();

    bool m_plasma5;
    std::unique_ptr<SecretStore> m_secretService;
    std::unique_ptr<SecretStore> m_kwallet;
};
