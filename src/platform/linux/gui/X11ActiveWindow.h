#pragma once

#include "platform/DesktopActiveWindow.h"
#include "platform/linux/XcbSupport.h"

#include <chrono>

// The active window of an X11 desktop: the window manager keeps it in _NET_ACTIVE_WINDOW on the
// root window and takes requests for another as client messages to the root (EWMH). Over a display
// connection of its own, made at once, so that a question can wait for its answer with a limit;
// a request sent to the window manager waits for nothing. This application's windows are the ones
// Qt made for it. Off X11 it knows no window and asks for none.
class X11ActiveWindow final : public DesktopActiveWindow
{
public:
    // How long one question or request may wait on the display in all.
    static constexpr std::chrono::milliseconds kAnswerLimit{250};

    X11ActiveWindow();
    ~X11ActiveWindow() override;
    X11ActiveWindow(const X11ActiveWindow &) = delete;
    X11ActiveWindow &operator=(const X11ActiveWindow &) = delete;

    std::optional<Id> otherProgramsWindow() override;
    bool activate(Id window) override;
    bool letGo(Id window) override;

private:
    // Connected, with the atom and the window this needs; false when there is no display.
    bool ready(std::chrono::steady_clock::time_point deadline);
    // The server's time now, as a property change on a window of ours reports it.
    std::optional<xcb_timestamp_t> serverTime(std::chrono::steady_clock::time_point deadline);

    Xcb::DisplayConnection m_display;
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
    // An unmapped window of this connection whose property changes tell the time.
    xcb_window_t m_clock = XCB_NONE;
};
