#pragma once

#include "status/ScreenInfo.h"

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

// Where a window of the application (the setup window, the settings window) opens: centred on the
// main screen (the one under the pointer, else the primary one) and inside that screen's
// available area, so that no panel or tray strip covers its title bar. A window larger than the
// area starts at the area's top-left corner.
namespace WindowPlacement {
// The top-left of the window's frame (its size with the title bar and borders); none without a screen.
std::optional<QPoint> centredTopLeft(const QList<ScreenInfo> &screens, const QPoint &pointer, const QString &primaryName,
                                     const QSize &frameSize);
// The window's title bar and borders: the window manager's once it framed the window, else an
// estimate from the style.
QMargins expectedFrame(const QWidget &window);
// Moves a top-level window there, over the live screens and pointer, before it is shown.
void centreOnMainScreen(QWidget &window);
} // namespace WindowPlacement
