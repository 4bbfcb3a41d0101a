#include "status/RecordingFocusGeometry.h"

namespace RecordingFocusGeometry {

std::optional<qsizetype> screenIndexFor(const SelectionRect &selection, const QList<ScreenInfo> &screens,
                                        std::optional<qsizetype> mainIndex)
{
    if (selection.screenLocalizedName) {
        for (qsizetype i = 0; i < screens.size(); ++i) {
            if (screens[i].name == *selection.screenLocalizedName)
                return i;
        }
    }
    for (qsizetype i = 0; i < screens.size(); ++i) {
        // QRectF::intersects is false for rectangles that only touch and for empty ones.
        if (QRectF(screens[i].geometry).intersects(selection.rect))
            return i;
    }
    return mainIndex;
}

QRectF cutout(const QRectF &selection, const QRect &screenGeometry)
{
    return selection.translated(-QPointF(screenGeometry.topLeft()));
}

QRegion shape(const QSize &size, const QRectF &cutout)
{
    const QRegion whole(QRect(QPoint(0, 0), size));
    if (cutout.isEmpty())
        return whole;
    return whole.subtracted(QRegion(cutout.toAlignedRect()));
}

} // namespace RecordingFocusGeometry
