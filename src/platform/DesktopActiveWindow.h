#pragma once

#include <QtGlobal>

#include <optional>

// The desktop's active window: the one the window manager gave the keyboard. A window of ours that
// takes the keyboard for a moment notes which window of another program had it, and asks for that
// one again when it is done. One per process, made with the platform. Main thread only; nothing
// here waits on the window manager, and a question to the display waits only a short while.
class DesktopActiveWindow
{
public:
    using Id = quint64;

    virtual ~DesktopActiveWindow() = default;

    // The active window when it is another program's; none when no window is active, when it is
    // one of this application's, or when the display does not answer in time.
    virtual std::optional<Id> otherProgramsWindow() = 0;
    // Asks the window manager to make `window` the active window again, as a pager would, when it
    // is still there, shown and not one of this application's. Whether it was asked.
    virtual bool activate(Id window) = 0;
    // Takes the keyboard from `window`, one of this application's, when the display still gives it
    // to that window: for a window of ours that has nobody to give it back to. It goes to no window
    // in particular, as when the window that has it goes (the display's keys go to the window under
    // the pointer, and a window manager gives them to a window of its choosing). Whether it was taken.
    virtual bool letGo(Id window) = 0;
};
