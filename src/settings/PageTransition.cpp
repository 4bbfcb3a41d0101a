/*
 * Animates a page change with an overlay, a sibling of the page area, that paints both page
 * snapshots. A 220 ms eased animation drives progress from 0 to 1 and repaints at each step. Its
 * finished signal deletes the overlay together with its child animation.
 */
#include "settings/PageTransition.h"

#include "widgets/Palette.h"

#include <QPainter>
#include <QVariantAnimation>

PageTransition::PageTransition(QWidget *parent, QPixmap from, QPixmap to, bool forward)
    : QWidget(parent), m_from(std::move(from)), m_to(std::move(to)), m_forward(forward)
{
    // Clicks fall through to the real page underneath during the slide.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PageTransition::run(QWidget *pageArea, const QPixmap &from, const QPixmap &to, bool forward)
{
    auto *overlay = new PageTransition(pageArea->parentWidget(), from, to, forward);
    overlay->setGeometry(pageArea->geometry());
    overlay->show();
    overlay->raise();
    auto *animation = new QVariantAnimation(overlay);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(220);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, overlay, [overlay](const QVariant &value) {
        overlay->m_progress = value.toReal();
        overlay->update();
    });
    connect(animation, &QVariantAnimation::finished, overlay, &QObject::deleteLater);
    animation->start();
}

void PageTransition::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::windowBackground());
    const qreal w = width();
    // Example: going forward at progress 0.5 on a 400 px width, the old page is drawn at x = -200
    // and the new one at x = 200, both at opacity 0.5.
    const qreal direction = m_forward ? -1.0 : 1.0;
    painter.setOpacity(1.0 - m_progress);
    painter.drawPixmap(QPointF(direction * w * m_progress, 0), m_from);
    painter.setOpacity(m_progress);
    painter.drawPixmap(QPointF(-direction * w * (1.0 - m_progress), 0), m_to);
}
