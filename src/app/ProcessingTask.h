#pragma once

#include "common/CancellationToken.h"

// The handle of one stage of a processing run. The application state keeps the latest stage's
// handle; a stage whose handle is no longer the current one has been cancelled or replaced and
// delivers nothing. Cancelling it cancels the service requests under way.
class ProcessingTask
{
public:
    void cancel() const { m_token.cancel(); }
    bool isCancelled() const { return m_token.isCancelled(); }
    const CancellationToken &token() const { return m_token; }

private:
    CancellationToken m_token;
};
