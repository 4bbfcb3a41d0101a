/*
 * Each setter stores the new value and emits its signal only when it differs from the stored one.
 */
#include "status/PillViewModel.h"

void PillViewModel::setPillState(const PillState &state)
{
    if (state == m_pillState)
        return;
    m_pillState = state;
    emit pillStateChanged();
}

void PillViewModel::setFlashTrigger(qint64 value)
{
    if (value == m_flashTrigger)
        return;
    m_flashTrigger = value;
    emit flashTriggerChanged();
}
