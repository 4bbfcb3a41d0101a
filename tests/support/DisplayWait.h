#pragma once

#include <QColor>
#include <QPoint>

class QWidget;

// Waits on the real display for what a test needs before it acts, in place of a fixed pause.
namespace DisplayWait {
// Returns once the X server has carried out every request this process sent it so far (a round
// trip on the application's own connection): a destroyed window is gone, a painted one is drawn.
void sync();
// Whether the window manager has framed `window` (its frame is known and differs from the window),
// waited for up to `timeoutMs`.
bool framed(const QWidget &window, int timeoutMs = 10000);
// Whether the screen shows `colour` (within `tolerance` per channel) at root position `at`, waited for.
bool shows(const QPoint &at, const QColor &colour, int tolerance = 3, int timeoutMs = 10000);
} // namespace DisplayWait
