#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

// The focus ring of a control that cannot draw one itself: a text view paints only its viewport,
// whose contents scroll under it, and a text button is no larger than its text. A layer over the
// control, shown while the control has the keyboard, draws the ring and lets every click through.
// With an outset the layer reaches that far beyond the control's edges: it then lies over the
// control in the control's parent (which the control must have by then) and follows it about.
class FocusRingOverlay : public QWidget
{
    Q_OBJECT
public:
    // Owned by `control` (with an outset by its parent, and gone with the control); `radius` is the
    // corner radius of the ring.
    static FocusRingOverlay *attach(QWidget *control, qreal radius, const QMargins &outset = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FocusRingOverlay(QWidget *control, qreal radius, const QMargins &outset);
    void followControl();

    QPointer<QWidget> m_control;
    qreal m_radius;
    QMargins m_outset;
};
