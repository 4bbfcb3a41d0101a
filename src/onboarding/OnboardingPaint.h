#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The setup window's shapes: continuous-corner rounded rectangles, filled and with a 1-point line
// drawn inside their edge.
namespace OnboardingPaint {
void fill(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color);
void border(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width = 1.0);
// The keyboard focus of a control: a 2-point accent ring just inside `rect` (the control's own
// shape), with a dark hairline inside it so that it reads on white and on dark fills alike.
void focusRing(QPainter &painter, const QRectF &rect, qreal radius);
} // namespace OnboardingPaint
