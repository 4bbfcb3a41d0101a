/*
 * Animates a CircleView's opacity with a looping 2.4 s animation whose value is the elapsed
 * milliseconds, which opacityAt maps to an opacity. Showing the dot starts or resumes the loop,
 * and hiding it pauses the loop.
 */
#include "widgets/PulsingDot.h"

#include "widgets/Easing.h"

#include <QVariantAnimation>

PulsingDot::PulsingDot(QColor color, qreal diameter, QWidget *parent)
    : CircleView(std::move(color), diameter, parent), m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0);
    m_animation->setEndValue(2 * kHalfPeriodMs);
    m_animation->setDuration(2 * kHalfPeriodMs);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setOpacity(opacityAt(value.toInt())); });
}

qreal PulsingDot::opacityAt(qint64 elapsedMs)
{
    const qint64 t = elapsedMs % (2 * kHalfPeriodMs);
    // Forward half fades out, the second half plays it back (auto-reverse).
    const qreal phase = t < kHalfPeriodMs ? qreal(t) / kHalfPeriodMs : qreal(2 * kHalfPeriodMs - t) / kHalfPeriodMs;
    static const QEasingCurve curve = Easing::easeInOut();
    // The opacity is 1 minus 0.4 times the eased phase. At 1800 ms, t is 1800, so the phase is
    // (2400 - 1800) / 1200 = 0.5 on the way back.
    return 1.0 - 0.4 * curve.valueForProgress(phase);
}

void PulsingDot::showEvent(QShowEvent *event)
{
    CircleView::showEvent(event);
    // After the first show, resume continues from where hideEvent paused; only the first show
    // starts from zero.
    if (m_pulsing) {
        m_animation->resume();
        return;
    }
    m_pulsing = true;
    m_animation->start();
}

void PulsingDot::hideEvent(QHideEvent *event)
{
    CircleView::hideEvent(event);
    // No work while nobody can see it; the pulse continues where it stopped.
    if (m_animation->state() == QAbstractAnimation::Running)
        m_animation->pause();
}
