/*
 * Draws a round dismiss button whose hover state drives a progress from 0 to 1, animated over 150
 * ms, that fades in a grey disc and blends the cross from the secondary to the primary text
 * colour.
 */
#include "status/HoverDiscButton.h"

#include "widgets/Easing.h"
#include "widgets/FocusRing.h"
#include "widgets/Palette.h"
#include "widgets/SystemSymbol.h"

#include <QEnterEvent>
#include <QPainter>
#include <QVariantAnimation>

HoverDiscButton::HoverDiscButton(QWidget *parent)
    : KeyboardButton(parent), m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    m_animation->setDuration(150);
    m_animation->setEasingCurve(Easing::easeInOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
}

QColor HoverDiscButton::discColor()
{
    return QColor::fromRgbF(0.28f, 0.28f, 0.30f, 1.0f);
}

void HoverDiscButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_animation->stop();
    // Starting from the current progress lets a fade reversed midway go back from where it stands,
    // for example from 0.4 down to 0.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(hovering ? 1.0 : 0.0);
    m_animation->start();
}

void HoverDiscButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void HoverDiscButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

bool HoverDiscButton::hitButton(const QPoint &pos) const
{
    // Each pixel is taken at its centre. In a 26 × 26 button the centre is (13, 13): pixel (0, 13)
    // lies 12.5 away and hits, while corner pixel (0, 0) lies about 17.7 away, beyond the radius
    // of 13, and misses.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QRectF(rect()).center();
    const qreal radius = std::min(width(), height()) / 2.0;
    return d.x() * d.x() + d.y() * d.y() <= radius * radius;
}

void HoverDiscButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (m_progress > 0.0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(discColor(), m_progress));
        painter.drawEllipse(r);
    }
    SystemSymbol::paint(painter, SystemSymbol::Name::xmark, r, 10, QFont::DemiBold,
                        Palette::mix(Palette::textSecondary(), Palette::textPrimary(), m_progress));
    if (FocusRing::shows(this))
        FocusRing::paint(painter, r, r.width() / 2.0);
}
