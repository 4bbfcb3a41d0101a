/*
 * Shared drawing helpers for the setup controls. Each one saves and restores the painter, so the
 * caller's pen and brush survive, and every shape comes from the continuous rounded-rectangle
 * path.
 */
#include "onboarding/OnboardingPaint.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"

#include <QPainter>

#include <algorithm>

namespace OnboardingPaint {
void fill(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(ContinuousRoundedRect::path(rect, radius));
    painter.restore();
}

void border(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color, qreal width)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke straddles the path, so the path is inset by half the width and the radius shrinks
    // to match, keeping the line inside rect. A 2-point line on radius 14 strokes radius 13, one
    // point in.
    const qreal inset = width / 2.0;
    painter.drawPath(ContinuousRoundedRect::path(rect.adjusted(inset, inset, -inset, -inset), radius - inset));
    painter.restore();
}

void focusRing(QPainter &painter, const QRectF &rect, qreal radius)
{
    border(painter, rect, radius, Palette::accent(), 2.0);
    // The inner hairline starts where the 2-point ring ends, and its radius is clamped at zero for
    // small corners.
    border(painter, rect.adjusted(2, 2, -2, -2), std::max<qreal>(0, radius - 2), Palette::withOpacity(Palette::ink(), 0.6), 1.0);
}
} // namespace OnboardingPaint
