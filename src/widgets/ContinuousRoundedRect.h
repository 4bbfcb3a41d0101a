#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Rounded rectangles with continuous ("squircle") corners: each corner is one cubic that starts
// flat about 1.53 × radius before the corner and bends with rising curvature, so the straight edges
// flow into the corner without the visible kink of a circular arc.
namespace ContinuousRoundedRect {
// `radius` is limited to half the shorter side; at that limit the shape is a capsule.
QPainterPath path(const QRectF &rect, qreal radius);
// The look of a box in Lumko's windows: filled with `fill`, edged by a 0.5 line in `outline` that
// lies just inside the box, so that the edge is never cut by the box's own bounds.
void paintOutlined(QPainter &painter, const QRectF &box, qreal radius, const QColor &fill, const QColor &outline);
} // namespace ContinuousRoundedRect
