#pragma once

#include "widgets/ScreenInfo.h"

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

// Where a window of the application (the setup window, the settings window) opens and how large:
// centred on the main screen (the one under the pointer, else the primary one) and inside that
// screen's available area, so that no panel or tray strip covers its title bar. No window opens
// larger than the area with its frame: what does not fit is cut off the window's size, and its
// page scrolls. A window larger than the area anyway starts at the area's top-left corner.
namespace WindowPlacement {
// The size a window that asks for `wanted` gets: at most what the area leaves beside the frame.
QSize fittedSize(const QSize &wanted, const QMargins &frame, const QRect &available);
// Where a shown window's frame goes once its size changed: where it is, moved just far enough to
// lie inside the area again (from the area's top-left corner when it is larger).
QPoint keptInside(const QRect &frame, const QRect &available);
// The top-left of the window's frame (its size with the title bar and borders); none without a screen.
std::optional<QPoint> centredTopLeft(const QList<ScreenInfo> &screens, const QPoint &pointer, const QString &primaryName,
                                     const QSize &frameSize);
// The window's title bar and borders: the window manager's once it framed the window, else an
// estimate from the style.
QMargins expectedFrame(const QWidget &window);
// fittedSize over the live screens: the main screen for a window about to open, else the one it is
// on. The window's size is left alone.
QSize fittedToScreen(const QWidget &window, const QSize &wanted);
// Resizes the window to fittedToScreen(`wanted`), fixed or not. Its own minimum size gives way
// where the screen is smaller (its page scrolls instead), and a shown window that grew is moved
// back inside the area.
void fitToScreen(QWidget &window, const QSize &wanted, bool fixed);
// Moves a top-level window there, over the live screens and pointer, before it is shown.
void centreOnMainScreen(QWidget &window);
} // namespace WindowPlacement
