/*
 * Paints the widget's whole rectangle as one antialiased shape with continuous corners in the fill
 * colour, with the radius limited by ContinuousRoundedRect::path.
 */
#include "status/RoundedPane.h"

#include "widgets/ContinuousRoundedRect.h"

#include <QPainter>

RoundedPane::RoundedPane(QColor fill, qreal radius, QWidget *parent)
    : QWidget(parent), m_fill(std::move(fill)), m_radius(radius)
{
}

void RoundedPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousRoundedRect::path(QRectF(rect()), m_radius), m_fill);
}
