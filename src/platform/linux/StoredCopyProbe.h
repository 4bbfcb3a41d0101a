#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QCoroTask>
#include <QString>

// Asks a key store whether it holds a copy of an item in a way that can never bring up a prompt:
// no wallet is opened, no collection unlocked, no secret read. A store that runs but that the user
// does not use is asked this first, so that it is opened only for a copy that is there.
// Main thread only.
class StoredCopyProbe
{
public:
    virtual ~StoredCopyProbe() = default;

    // True when a copy of (service, account) is there, locked or not; the store's keyring error
    // (KeyringErrorCode) when it did not say within its time limit.
    virtual QCoro::Task<Result<bool, Error>> holdsCopy(QString service, QString account) = 0;
};
