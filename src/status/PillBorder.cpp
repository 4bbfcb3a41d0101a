/*
 * Strokes a half-pixel hairline along a continuous rounded rectangle of the widget's own rect,
 * painting no background and passing the mouse through.
 */
#include "status/PillBorder.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"

#include <QPainter>

PillBorder::PillBorder(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void PillBorder::setRadius(qreal radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
}

void PillBorder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Palette::hairline(), 0.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    // A miter limit of 10 keeps sharp joins mitred rather than bevelled where the radius is small.
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ContinuousRoundedRect::path(QRectF(rect()), m_radius));
}
