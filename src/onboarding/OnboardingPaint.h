#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The setup window's shapes: continuous-corner rounded rectangles, filled and with a 1-point line
// drawn inside their edge.
namespace OnboardingPaint {
void fill(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
void border(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width = 1.0);
} // namespace OnboardingPaint
