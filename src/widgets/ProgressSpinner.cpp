/*
 * A spinner that loops an animation from 0 to 12 once a second while it is shown and repaints only
 * when the tick index changes. paintEvent draws twelve radial ticks whose alpha falls with their
 * distance behind the current tick.
 */
#include "widgets/ProgressSpinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {
constexpr int kTicks = 12;
}

ProgressSpinner::ProgressSpinner(QColor tint, QWidget *parent)
    : QWidget(parent), m_tint(std::move(tint)), m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Mouse events pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0);
    m_animation->setEndValue(kTicks);
    m_animation->setDuration(1000);
    // A loop count of -1 repeats forever; showEvent starts the animation and hideEvent stops it.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The modulo folds the end value 12 back to 0. No repaint happens while the value stays
        // within the same tick.
        const int step = value.toInt() % kTicks;
        if (step != m_step) {
            m_step = step;
            update();
        }
    });
}

void ProgressSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_animation->start();
}

void ProgressSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_animation->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = side / 2.0, inner = outer * 0.5, thickness = side * 0.11;
    for (int i = 0; i < kTicks; ++i) {
        // The tick at m_step is brightest; those behind it fade out.
        const int age = (m_step - i + kTicks) % kTicks;
        QColor c = m_tint;
        // Alpha falls linearly from full at age 0 to a quarter at age 11; at age 6 it is 1 - 0.75
        // × 6 / 11 ≈ 0.59 of the tint's alpha.
        c.setAlphaF(static_cast<float>(m_tint.alphaF() * (1.0 - 0.75 * age / (kTicks - 1.0))));
        painter.setPen(QPen(c, thickness, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(360.0 * i / kTicks);
        // Each tick runs from half the radius out to the edge less half the thickness, so its
        // round cap stays inside the widget.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + thickness / 2.0));
        painter.restore();
    }
}
