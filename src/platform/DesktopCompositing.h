#pragma once

// Whether the desktop composites windows, so that a translucent window is drawn blended with
// what lies beneath. Without a compositing manager an X11 server shows a translucent window's
// colours as opaque.
namespace DesktopCompositing {
// Asks the display each time (a compositor may start or stop at any moment). Displays that
// always composite (Wayland) and headless platforms answer true.
bool isActive();
} // namespace DesktopCompositing
