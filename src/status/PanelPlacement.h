#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the tray panel opens. Under the tray icon when the icon's place is known (a panel at the
// bottom of the screen: above it), else just below the pointer (above it when there is no room
// below); always kept inside the available area of its screen.
namespace PanelPlacement {
constexpr int kGap = 4;

// `iconGeometry` is empty when the tray host does not tell where the icon is (StatusNotifierItem
// hosts never do).
QPoint topLeft(const QRect &iconGeometry, const QPoint &pointer, const QSize &panelSize, const QRect &availableGeometry);
} // namespace PanelPlacement
