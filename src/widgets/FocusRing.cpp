#include "widgets/FocusRing.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <QWidget>

namespace FocusRing {

const QColor &color() { return Palette::accent(); }

bool shows(const QWidget *widget) { return widget->hasFocus(); }

void paint(QPainter &painter, const QRectF &shape, qreal radius)
{
    const qreal inset = kWidth / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1.0); // a dimmed (disabled) control never has the focus; the ring is never faint
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color(), kWidth));
    painter.drawPath(ContinuousRoundedRect::path(shape.adjusted(inset, inset, -inset, -inset), qMax<qreal>(0, radius - inset)));
    painter.restore();
}
} // namespace FocusRing
