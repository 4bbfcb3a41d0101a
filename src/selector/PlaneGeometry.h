#pragma once

#include <QPointF>
#include <QRectF>

// Exact rectangle and point rules of the selector, in Qt's top-left coordinates. Qt's own
// QRectF::contains counts the right and bottom edges as inside, and its == is fuzzy; the
// selector needs half-open hit tests and exact comparisons.
namespace PlaneGeometry {
// Inside, or on the left or top edge; a point on the right or bottom edge is outside. An empty
// rectangle contains nothing.
inline bool contains(const QRectF &rect, const QPointF &point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

inline bool equal(const QRectF &a, const QRectF &b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

inline bool equal(const QPointF &a, const QPointF &b)
{
    return a.x() == b.x() && a.y() == b.y();
}
} // namespace PlaneGeometry
