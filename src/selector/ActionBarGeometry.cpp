/*
 * Places the selector's action bar, its microphone chip and Record button, and the microphone
 * menu, from a selection rectangle and the view size. micMenuRect rebuilds the bar from the same
 * selection, so the menu follows the bar without being handed it.
 */
#include "selector/ActionBarGeometry.h"

#include "selector/PlaneGeometry.h"

#include <algorithm>

namespace ActionBarGeometry {

QRectF actionBarOrigin(const QRectF &selection, double viewWidth, double viewHeight)
{
    double y = selection.bottom() + selectionGap;
    // Example: a 400 x 300 selection at (100, 100) in a 1920 x 1080 view gives y = 414, which
    // fits, so the bar sits below and x = 300 - 146 = 154.
    if (y + barHeight + edgeMargin > viewHeight)
        y = selection.top() - selectionGap - barHeight;
    if (y < edgeMargin)
        y = std::max(viewHeight - barHeight - edgeMargin, edgeMargin);
    double x = std::max(selection.center().x() - barWidth / 2, edgeMargin);
    // This is applied after the left clamp, so in a view narrower than 308 this bound wins.
    x = std::min(x, viewWidth - barWidth - edgeMargin);
    return QRectF(x, y, barWidth, barHeight);
}

QRectF micChipRect(const QRectF &bar)
{
    return QRectF(bar.left(), bar.top(), micChipWidth, bar.height());
}

QRectF recordButtonRect(const QRectF &bar)
{
    return QRectF(bar.right() - recordButtonWidth, bar.top(), recordButtonWidth, bar.height());
}

QString systemDefaultName()
{
    return QStringLiteral("System Default");
}

QList<AreaSelectorState::AudioInputDevice> micMenuItems(const QList<AreaSelectorState::AudioInputDevice> &microphones)
{
    QList<AreaSelectorState::AudioInputDevice> items{{QString(), systemDefaultName()}};
    items.append(microphones);
    return items;
}

QRectF micMenuRect(int itemCount, const QRectF &selection, double viewWidth, double viewHeight)
{
    const QRectF chip = micChipRect(actionBarOrigin(selection, viewWidth, viewHeight));
    // Three items: 3 x 30 + 2 x 6 = 102 high.
    const double height = itemCount * menuRowHeight + 2 * menuPadding;
    double y = chip.bottom() + menuGap;
    if (height + y + edgeMargin > viewHeight)
        y = chip.top() - menuGap - height;
    y = std::max(y, edgeMargin);
    return QRectF(chip.left(), y, micChipWidth, height);
}

std::optional<int> micMenuRowIndex(const QPointF &point, const QRectF &menu, int itemCount)
{
    if (!PlaneGeometry::contains(menu, point))
        return std::nullopt;
    const double d = point.y() - menu.top() - menuPadding;
    if (d < 0)
        return std::nullopt;
    // A point 45 below the top padding gives row 1; the bottom padding gives row == itemCount,
    // which is refused.
    const int row = int(d / menuRowHeight);
    if (row < 0 || row >= itemCount)
        return std::nullopt;
    return row;
}

} // namespace ActionBarGeometry
