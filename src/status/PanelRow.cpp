/*
 * Keeps one hovered flag for both the pointer and the keyboard highlight; only pointer changes
 * emit pointerHoverChanged, so the panel can make its keyboard highlight follow the pointer.
 */
#include "status/PanelRow.h"

#include <QEvent>

PanelRow::PanelRow(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PanelRow::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

void PanelRow::pointerHover(bool hovered)
{
    if (hovered == m_hovered)
        return;
    // The early return stops a HoverMove over an already hovered row from emitting again on every
    // move.
    setHovered(hovered);
    emit pointerHoverChanged(hovered);
}

bool PanelRow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverMove:
        pointerHover(true);
        break;
    case QEvent::Leave:
        pointerHover(false);
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}
