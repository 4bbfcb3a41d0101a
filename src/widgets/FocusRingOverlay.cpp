/*
 * Lays a mouse-transparent widget over a control and keeps its geometry and visibility in step
 * with the control, using an event filter on moves, resizes and focus changes. Without an outset
 * the overlay is the control's child and covers its rect. With an outset it is a sibling in the
 * control's parent, covers the control's geometry grown by the margins, and deletes itself when
 * the control goes.
 */
#include "widgets/FocusRingOverlay.h"

#include "widgets/FocusRing.h"

#include <QEvent>
#include <QPainter>

FocusRingOverlay::FocusRingOverlay(QWidget *control, qreal radius, const QMargins &outset)
    : QWidget(outset.isNull() ? control : control->parentWidget()), m_control(control), m_radius(radius), m_outset(outset)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    followControl();
    control->installEventFilter(this);
    if (parentWidget() != control)
        connect(control, &QObject::destroyed, this, &QObject::deleteLater);
}

FocusRingOverlay *FocusRingOverlay::attach(QWidget *control, qreal radius, const QMargins &outset)
{
    return new FocusRingOverlay(control, radius, outset);
}

void FocusRingOverlay::followControl()
{
    if (!m_control)
        return;
    setGeometry(parentWidget() == m_control ? m_control->rect() : m_control->geometry().marginsAdded(m_outset));
    setVisible(m_control->hasFocus());
    // Raising keeps the overlay above the control and the control's other children.
    if (isVisible())
        raise();
}

bool FocusRingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        followControl();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRingOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FocusRing::paint(painter, QRectF(rect()), m_radius);
}
