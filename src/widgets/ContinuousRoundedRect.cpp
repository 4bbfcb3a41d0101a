#include "widgets/ContinuousRoundedRect.h"

#include <QPainter>

#include <algorithm>

namespace ContinuousRoundedRect {
namespace {
// Where the corner curve leaves the straight edge, and where its control points sit, in radii from
// the corner. The control distance makes the curve pass through the circular corner's 45° point.
constexpr qreal kExtent = 1.528;
constexpr qreal kControl = kExtent - 1.256;
} // namespace

QPainterPath path(const QRectF &rect, qreal radius)
{
    QPainterPath p;
    const qreal half = std::min(rect.width(), rect.height()) / 2.0;
    const qreal r = std::clamp(radius, 0.0, half);
    if (r <= 0.0) {
        p.addRect(rect);
        return p;
    }
    const qreal a = r * kExtent;
    if (r >= half || a > half) {
        // Too little room for the smooth transition: a capsule, or circular corners.
        p.addRoundedRect(rect, r, r);
        return p;
    }
    const qreal c = r * kControl;
    const qreal l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    p.moveTo(l + a, t);
    p.lineTo(rt - a, t);
    p.cubicTo(rt - c, t, rt, t + c, rt, t + a);
    p.lineTo(rt, b - a);
    p.cubicTo(rt, b - c, rt - c, b, rt - a, b);
    p.lineTo(l + a, b);
    p.cubicTo(l + c, b, l, b - c, l, b - a);
    p.lineTo(l, t + a);
    p.cubicTo(l, t + c, l + c, t, l + a, t);
    p.closeSubpath();
    return p;
}

void paintOutlined(QPainter &painter, const QRectF &box, qreal radius, const QColor &fill, const QColor &outline)
{
    painter.fillPath(path(box, radius), fill);
    painter.strokePath(path(box.adjusted(0.25, 0.25, -0.25, -0.25), radius), QPen(outline, 0.5));
}

} // namespace ContinuousRoundedRect
