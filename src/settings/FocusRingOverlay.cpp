/*
 * Draws a focus ring in a child layer that covers the control. An event filter on the control
 * makes the layer follow its resizes and focus changes.
 */
#include "settings/FocusRingOverlay.h"

#include "widgets/FocusRing.h"

#include <QEvent>
#include <QPainter>

FocusRingOverlay::FocusRingOverlay(QWidget *control, qreal radius) : QWidget(control), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(control->rect());
    setVisible(control->hasFocus());
    control->installEventFilter(this);
}

FocusRingOverlay *FocusRingOverlay::attach(QWidget *control, qreal radius) { return new FocusRingOverlay(control, radius); }

bool FocusRingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(parentWidget()->rect());
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // Raised on each focus change, so children added to the control after construction stay
        // under the ring.
        setVisible(parentWidget()->hasFocus());
        raise();
        break;
    default:
        break;
    }
    // Events are never consumed; the control still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void FocusRingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), m_radius);
}
