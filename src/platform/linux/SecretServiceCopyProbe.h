#pragma once

#include "platform/linux/StoredCopyProbe.h"

#include <chrono>

// Whether the Secret Service holds a copy of an item: a search of every collection by the item's
// user and server attributes (whoever filed it, whatever its schema), locked items included, that
// unlocks nothing and loads no secret, so that nothing prompts. Uses the process's connection
// (LibsecretConnection), within the time limit. Main thread only.
class SecretServiceCopyProbe final : public StoredCopyProbe
{
public:
    explicit SecretServiceCopyProbe(std::chrono::milliseconds timeout);

    QCoro::Task<Result<bool, Error>> holdsCopy(QString service, QString account) override;

private:
    std::chrono::milliseconds m_timeout;
};
