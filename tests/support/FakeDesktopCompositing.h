#pragma once

#include "platform/DesktopCompositing.h"

// A desktop whose compositor the test starts and stops.
class FakeDesktopCompositing final : public DesktopCompositing
{
public:
    explicit FakeDesktopCompositing(bool active = true) : m_active(active) {}

    bool isActive() const override { return m_active; }
    void setActive(bool active)
    {
        if (active == m_active)
            return;
        m_active = active;
        emit activeChanged(active);
    }

private:
    bool m_active;
};
