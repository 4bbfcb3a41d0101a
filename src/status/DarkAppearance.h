#pragma once

#include <QPalette>

// The application's one look for everything Qt draws itself: pop-up lists, dialogs, tooltips,
// scroll bars and text fields all follow the dark palette. Applied once at start-up; windows
// made later inherit it, so no widget sets a palette of its own for these.
namespace DarkAppearance {
QPalette palette();
// Sets the application's style and palette (and the tooltips'). Needs the QApplication.
void apply();
} // namespace DarkAppearance
