#pragma once

#include "platform/TrayColors.h"

namespace X11TrayColors {
// The foreground colour of the tray host on the application's X display (the owner of
// _NET_SYSTEM_TRAY_S0); none without a display, a tray host, or its colours.
std::optional<TrayColor> foreground();
} // namespace X11TrayColors
