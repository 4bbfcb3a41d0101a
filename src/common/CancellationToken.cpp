/*
 * Copies share one heap notifier; only the call that first sets the flag emits cancelled.
 */
#include "common/CancellationToken.h"

CancellationToken::CancellationToken() : m_state(std::make_shared<CancellationNotifier>()) {}

void CancellationToken::cancel() const
{
    if (m_state->setCancelled())
        emit m_state->cancelled();
}

bool CancellationToken::isCancelled() const { return m_state->isCancelled(); }
