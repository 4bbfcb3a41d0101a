#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <qwindowdefs.h>

#include <functional>
#include <optional>

class QImage;
class QWidget;

// Waits on the real display for what a test needs before it acts, in place of a fixed pause.
namespace DisplayWait {
// Returns once the X server has carried out every request this process sent it so far (a round
// trip on the application's own connection): a destroyed window is gone, a painted one is drawn.
void sync();
// A round trip to the X server, then every event it sent so far and every event and deletion
// that handling them posted is handled: what the display and the event loop had in hand is done.
void drain();
// The frame the window manager gave `window`, in the window's own coordinates, as the X server has
// it (_NET_FRAME_EXTENTS around the window), waited for up to `timeoutMs`; absent when it has none
// by then. Qt's frameGeometry() keeps the frame it last saw, which stays none until the window
// next moves when the window manager framed it just after Qt last looked.
std::optional<QRect> frame(const QWidget &window, int timeoutMs = 10000);
// Whether the window manager has framed `window` (its frame is known and differs from the window),
// waited for up to `timeoutMs`.
bool framed(const QWidget &window, int timeoutMs = 10000);
// Whether the screen shows `colour` (within `tolerance` per channel) at root position `at`, waited for.
bool shows(const QPoint &at, const QColor &colour, int tolerance = 3, int timeoutMs = 10000);
// Whether the picture of the X window `window` as the screen shows it (any process's window)
// satisfies `matches`, waited for; `last` receives the last picture taken.
bool looks(WId window, const std::function<bool(const QImage &)> &matches, QImage *last = nullptr, int timeoutMs = 10000);
// Whether the X window `window` has the property `name` (one the window manager sets, say), waited for.
bool hasProperty(WId window, const char *name, int timeoutMs = 10000);
} // namespace DisplayWait
