#pragma once

#include "platform/SecretStore.h"
#include "platform/linux/StoredCopyProbe.h"

#include <chrono>

// The key store of a Plasma 5 desktop, KWallet, through its own D-Bus interface: the wallet KWallet
// names as its network wallet (never another), folder `service`, entry `account`, a password. This
// is where QtKeychain's KWallet backend kept items, so items stored by earlier builds are found.
//
// Each call opens the wallet (which may ask the user to unlock it), does its work and closes what it
// opened, all within the time limit ("timedOut"); an answer after that reaches nobody and nothing
// further is sent, but a wallet opened late (a user slow over the unlock prompt) is closed when
// its answer arrives. Every answer is checked: a wallet that refused to open, store or remove fails
// with accessDenied, an error answer with failed (a read too: never "no item"), and a KWallet that
// is not on the bus with unavailable when no Secret Service is there either. A wallet that was
// missing or slow is asked again on the next call. Secrets are kept as text, as in
// SecretServiceStore. Whether the wallet holds an item can be asked without opening it
// (StoredCopyProbe): that never prompts. Main thread only.
class KWalletSecretStore final : public SecretStore, public StoredCopyProbe
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{20000};
    static inline const QString busName = QStringLiteral("org.kde.kwalletd5");
    static inline const QString objectPath = QStringLiteral("/modules/kwalletd5");
    static inline const QString interfaceName = QStringLiteral("org.kde.KWallet");

    explicit KWalletSecretStore(std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;
    QCoro::Task<Result<bool, Error>> holdsCopy(QString service, QString account) override;

private:
    std::chrono::milliseconds m_timeout;
};
