#pragma once

#include "widgets/CircleView.h"

class QVariantAnimation;

// A dot whose opacity breathes from 1 to 0.6 and back (ease-in-out, 1.2 s each way) for as long as
// it is shown. It starts at full opacity the first time it comes on screen.
class PulsingDot : public CircleView
{
    Q_OBJECT
public:
    PulsingDot(QColor color, qreal diameter, QWidget *parent = nullptr);

    static constexpr int kHalfPeriodMs = 1200;
    // The dot's opacity `elapsedMs` after the pulse started (for drawing the same pulse elsewhere).
    static qreal opacityAt(qint64 elapsedMs);

    bool isPulsing() const { return m_pulsing; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_pulsing = false;
    QVariantAnimation *m_animation;
};
