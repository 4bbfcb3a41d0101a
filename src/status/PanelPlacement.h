#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the tray panel, and a submenu of its rows, open. Under the tray icon when the icon's place is known (a panel at the
// bottom of the screen: above it), else just below the pointer (above it when there is no room
// below); always kept inside the available area of its screen, and never larger than that area
// (its rows scroll in what it has).
namespace PanelPlacement {
constexpr int kGap = 4;

// `iconGeometry` is empty when the tray host does not tell where the icon is (StatusNotifierItem
// hosts never do).
QPoint topLeft(const QRect &iconGeometry, const QPoint &pointer, const QSize &panelSize, const QRect &availableGeometry);
// The panel's place and size for its natural `panelSize`: at most the available area's size, at topLeft.
QRect frame(const QRect &iconGeometry, const QPoint &pointer, const QSize &panelSize, const QRect &availableGeometry);
// Where a row's submenu opens: beside the row, level with it, on its right when it fits there,
// else on its left (a panel at the right edge of the screen); kept inside the available area.
QPoint submenuTopLeft(const QRect &row, const QSize &menuSize, const QRect &availableGeometry);
} // namespace PanelPlacement
