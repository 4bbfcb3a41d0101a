#include "onboarding/OnboardingPaint.h"

#include "status/ContinuousRoundedRect.h"

#include <QPainter>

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
    const qreal inset = width / 2.0;
    painter.drawPath(ContinuousRoundedRect::path(rect.adjusted(inset, inset, -inset, -inset), radius - inset));
    painter.restore();
}
} // namespace OnboardingPaint
