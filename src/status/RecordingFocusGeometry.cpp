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

QRegion shape(const QSize &size, const QRectF &cutout, bool composited)
{
    QRegion covered;
    if (composited) {
        covered = QRegion(QRect(QPoint(0, 0), size));
    } else {
        QList<QRect> rows;
        rows.reserve(size.height() / 2 + 1);
        for (int y = 0; y < size.height(); y += 2)
            rows.append(QRect(0, y, size.width(), 1));
        covered.setRects(rows.constData(), int(rows.size()));
    }
    if (cutout.isEmpty())
        return covered;
    return covered.subtracted(QRegion(cutout.toAlignedRect()));
}

} // namespace RecordingFocusGeometry
