/*
 * Geometry for the recording focus frame: which screen a selection is on, the selection in that
 * screen's local coordinates, the bands drawn around it, and the window's shape.
 */
#include "status/RecordingFocusGeometry.h"

namespace RecordingFocusGeometry {

std::optional<qsizetype> screenIndexFor(const SelectionRect &selection, const QList<ScreenInfo> &screens,
                                        std::optional<qsizetype> mainIndex)
{
    // Order: a screen with the selection's screen name, then the first screen the rectangle
    // overlaps, then mainIndex, which may itself be none.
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
    // E.g. a selection at (1500, 100) on a screen whose top left is (1440, 0) becomes (60, 100).
    return selection.translated(-QPointF(screenGeometry.topLeft()));
}

QList<QRect> frame(const QSize &size, const QRectF &cutout)
{
    if (cutout.isEmpty())
        return {};
    const QRect inner = cutout.toAlignedRect();
    const QRect overlay(QPoint(0, 0), size);
    constexpr int w = kFrameWidth;
    // The bands above and below reach w past both sides and so cover the corners; left and right
    // take only the inner height. Each is clipped to the window and dropped if nothing is left.
    const QRect bands[] = {
        QRect(inner.left() - w, inner.top() - w, inner.width() + 2 * w, w), // above
        QRect(inner.left() - w, inner.bottom() + 1, inner.width() + 2 * w, w), // below
        QRect(inner.left() - w, inner.top(), w, inner.height()), // left
        QRect(inner.right() + 1, inner.top(), w, inner.height()), // right
    };
    QList<QRect> result;
    for (const QRect &band : bands) {
        const QRect visible = band.intersected(overlay);
        if (!visible.isEmpty())
            result.append(visible);
    }
    return result;
}

QRegion shape(const QSize &size, const QRectF &cutout, bool composited)
{
    // Without a compositor the window is only the bands; with one it covers everything but the
    // cutout's hole.
    if (!composited) {
        QRegion bands;
        for (const QRect &band : frame(size, cutout))
            bands += band;
        return bands;
    }
    const QRegion covered(QRect(QPoint(0, 0), size));
    if (cutout.isEmpty())
        return covered;
    return covered.subtracted(QRegion(cutout.toAlignedRect()));
}

} // namespace RecordingFocusGeometry
