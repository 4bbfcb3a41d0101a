#pragma once

#include "common/CancellationNotifier.h"

#include <memory>

// Signals that a task should stop. Copies share one state; cancel() is sticky. Cancel from the
// main thread; isCancelled() may be read from any thread (worker code polls it to stop early).
class CancellationToken
{
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;

    // Emits cancelled() once, on the main thread, when cancel() is first called.
    CancellationNotifier *notifier() const { return m_state.get(); }

private:
    std::shared_ptr<CancellationNotifier> m_state;
};
