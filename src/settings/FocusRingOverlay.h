#pragma once

#include <QWidget>

// The focus ring of a control that cannot draw one itself: a text view paints only its viewport,
// whose contents scroll under it. A layer over the whole control, shown while the control has the
// keyboard, draws the ring and lets every click through.
class FocusRingOverlay : public QWidget
{
    Q_OBJECT
public:
    // Owned by `control`; `radius` is the corner radius of the ring.
    static FocusRingOverlay *attach(QWidget *control, qreal radius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRingOverlay(QWidget *control, qreal radius);

    qreal m_radius;
};
