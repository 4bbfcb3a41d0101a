/*
 * A fixed-size widget that ignores the mouse and paints an antialiased circle with no border at
 * its stored opacity. setOpacity repaints only on a change, and the opacity property can be
 * animated.
 */
#include "widgets/CircleView.h"

#include <QPainter>

#include <cmath>

CircleView::CircleView(QColor color, qreal diameter, QWidget *parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CircleView::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize CircleView::sizeHint() const
{
    const int d = static_cast<int>(std::ceil(m_diameter));
    return {d, d};
}

void CircleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const QRectF r(QPointF(0, 0), QSizeF(m_diameter, m_diameter));
    // Centred in the widget, so a size larger than the hint leaves even margins instead of a
    // circle at the top-left.
    painter.drawEllipse(r.translated(QRectF(rect()).center() - r.center()));
}
