/*
 * Computes screen positions for the tray panel and its submenus: each prefers one side of its
 * anchor, flips to the other side only when the first overflows and the second fits, then clamps
 * into the available area.
 */
#include "status/PanelPlacement.h"

#include <algorithm>

namespace PanelPlacement {
namespace {
int clampInto(int value, int low, int high) { return std::max(low, std::min(value, high)); }
} // namespace

QPoint topLeft(const QRect &iconGeometry, const QPoint &pointer, const QSize &panelSize, const QRect &availableGeometry)
{
    const QRect &area = availableGeometry;
    const bool iconKnown = iconGeometry.isValid() && !iconGeometry.isEmpty();

    // Anchor: the icon's bottom edge (panel below) or top edge (panel above); the pointer is a
    // zero-size anchor.
    const int anchorLeft = iconKnown ? iconGeometry.left() : pointer.x() - panelSize.width() / 2;
    // QRect's bottom() is the last row inside the icon, so +1 is the first row below it.
    const int anchorBottom = iconKnown ? iconGeometry.bottom() + 1 : pointer.y();
    const int anchorTop = iconKnown ? iconGeometry.top() : pointer.y();

    int y = anchorBottom + kGap;
    // Example: area rows 0 to 1079, icon rows 1050 to 1079, panel 400 high: below gives 1084,
    // which overflows, and 1050 - 4 - 400 = 646 fits, so the panel opens at 646.
    if (y + panelSize.height() > area.bottom() + 1 && anchorTop - kGap - panelSize.height() >= area.top())
        y = anchorTop - kGap - panelSize.height();

    // Were the panel wider than the area, high would fall below low and clampInto would return
    // low, pinning it to the left edge; frame bounds the size first.
    const int x = clampInto(anchorLeft, area.left(), area.right() + 1 - panelSize.width());
    y = clampInto(y, area.top(), area.bottom() + 1 - panelSize.height());
    return {x, y};
}

QRect frame(const QRect &iconGeometry, const QPoint &pointer, const QSize &panelSize, const QRect &availableGeometry)
{
    const QSize size = panelSize.boundedTo(availableGeometry.size());
    return {topLeft(iconGeometry, pointer, size, availableGeometry), size};
}

QPoint submenuTopLeft(const QRect &row, const QSize &menuSize, const QRect &availableGeometry)
{
    const QRect &area = availableGeometry;
    int x = row.right() + 1;
    if (x + menuSize.width() > area.right() + 1 && row.left() - menuSize.width() >= area.left())
        x = row.left() - menuSize.width();
    x = clampInto(x, area.left(), area.right() + 1 - menuSize.width());
    const int y = clampInto(row.top(), area.top(), area.bottom() + 1 - menuSize.height());
    return {x, y};
}
} // namespace PanelPlacement
