#pragma once

class QWidget;

// The stacking of the application's always-on-top windows among themselves: the recording focus
// overlay (floating) below the pill (above floating), and the area selector above both. These windows live outside the window
// manager, where the window raised last is on top: a window that comes on screen is raised, and
// so is every shown window of a higher level after it. A window already on screen is left where
// it is, so that menus and popups opened above it (ours or other applications') stay on top.
namespace FloatingWindowStack {
enum class Level { floating = 3, pill = 4, selector = 1000 };

// Registers `window` at `level` (forgotten when the window is destroyed).
void add(QWidget *window, Level level);
// Shows `window` without activating the application; when it was hidden, raises it and then the
// shown windows of higher levels.
void orderFront(QWidget *window);
} // namespace FloatingWindowStack
