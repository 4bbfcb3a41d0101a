#pragma once

#include "platform/WindowList.h"
#include "platform/linux/XcbSupport.h"

// The window manager's client windows in stacking order (_NET_CLIENT_LIST_STACKING), front-most
// first, with their frames (_NET_FRAME_EXTENTS added), titles (_NET_WM_NAME, else WM_NAME) and
// application names (WM_CLASS). Windows that are unmapped, hidden, on another desktop, docks or
// the desktop are left out. Physical pixels are turned into Qt's logical coordinates through the
// screen they lie on. Keeps a connection of its own to the display; main thread only.
class X11WindowList : public WindowListService
{
public:
    std::vector<DesktopWindow> onScreenWindows() override;

private:
    Xcb::DisplayConnection m_display;
};
