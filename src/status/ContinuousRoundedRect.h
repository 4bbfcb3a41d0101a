#pragma once

#include <QPainterPath>
#include <QRectF>

// Rounded rectangles with continuous ("squircle") corners: each corner is one cubic that starts
// flat about 1.53 × radius before the corner and bends with rising curvature, so the straight edges
// flow into the corner without the visible kink of a circular arc.
namespace ContinuousRoundedRect {
// `radius` is limited to half the shorter side; at that limit the shape is a capsule.
QPainterPath path(const QRectF &rect, qreal radius);
} // namespace ContinuousRoundedRect
