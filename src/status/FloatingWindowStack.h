#pragma once

class QWidget;

// The stacking of the application's always-on-top windows among themselves: the recording focus
// overlay (floating) below the pill (above floating). The window manager puts the window raised
// last on top, so bringing one window forward raises every shown floating window in level order.
namespace FloatingWindowStack {
enum class Level { floating = 3, pill = 4 };

// Registers `window` at `level` (forgotten when the window is destroyed).
void add(QWidget *window, Level level);
// Shows `window` without activating the application and restores the order of levels.
void orderFront(QWidget *window);
} // namespace FloatingWindowStack
