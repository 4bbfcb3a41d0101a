/*
 * Builds each timing curve as a single cubic Bézier segment running from (0, 0) to (1, 1), shaped
 * only by its two control points.
 */
#include "widgets/Easing.h"

#include <QPointF>

namespace Easing {
namespace {
QEasingCurve bezier(QPointF c1, QPointF c2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1.0, 1.0));
    return curve;
}
} // namespace

QEasingCurve easeIn() { return bezier({0.42, 0.0}, {1.0, 1.0}); }
QEasingCurve easeOut() { return bezier({0.0, 0.0}, {0.58, 1.0}); }
QEasingCurve easeInOut() { return bezier({0.42, 0.0}, {0.58, 1.0}); }
} // namespace Easing
