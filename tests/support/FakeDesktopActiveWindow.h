#pragma once

#include "platform/DesktopActiveWindow.h"

#include <QList>
#include <QSet>

// A desktop whose active window the test sets; it records which windows it was asked to activate,
// and which of ours to take the keyboard from.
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
    bool letGo(Id window) override
    {
        letGoOf.append(window);
        return true;
    }

    std::optional<Id> active;
    QSet<Id> shown;
    QList<Id> activated;
    // The windows of ours it was asked to take the keyboard from.
    QList<Id> letGoOf;
};
