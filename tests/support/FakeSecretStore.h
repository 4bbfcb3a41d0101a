#pragma once

#include "platform/SecretStore.h"

#include <QMap>
#include <QPair>

#include <optional>

// A keyring in memory. Like the real one it answers on a later turn of the event loop. While
// `failure` is set every call fails with it and changes nothing.
class FakeSecretStore final : public SecretStore
{
public:
    QMap<QPair<QString, QString>, QByteArray> items;
    std::optional<Error> failure;
    int calls = 0;
    // Calls not answered yet: a test waits for none rather than for some time.
    int pending = 0;

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<void, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;
};
