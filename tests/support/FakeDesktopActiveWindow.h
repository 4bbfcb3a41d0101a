#pragma once

#include "platform/DesktopActiveWindow.h"

#include <QList>
#include <QSet>

// A desktop whose active window the test sets; it records which windows it was asked to activate.
// Only windows listed in `shown` can be activated, as a window that closed cannot.
class FakeDesktopActiveWindow final : public DesktopActiveWindow
{
public:
    std::optional<Id> otherProgramsWindow() override { return active; }
    bool activate(Id window) override
    {
        if (!shown.contains(window))
            return false;
        activated.append(window);
        active = window;
        return true;
    }

    std::optional<Id> active;
    QSet<Id> shown;
    QList<Id> activated;
};
