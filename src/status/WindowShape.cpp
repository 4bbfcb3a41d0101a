/*
 * Owned by the window it shapes. It watches that window and the compositing service: Show re-reads
 * whether compositing is active, Resize re-cuts the mask, and activeChanged feeds setComposited.
 * When composited, any mask is cleared; otherwise the window is masked to its outline.
 */
#include "status/WindowShape.h"

#include "platform/DesktopCompositing.h"

#include <QEvent>
#include <QRegion>
#include <QWidget>

WindowShape::WindowShape(QWidget &window, std::function<QPainterPath()> outline, const DesktopCompositing *compositing)
    : QObject(&window)
    , m_window(window)
    , m_outline(std::move(outline))
    , m_compositing(compositing)
    , m_composited(DesktopCompositing::isActive(compositing))
{
    window.installEventFilter(this);
    if (compositing)
        connect(compositing, &DesktopCompositing::activeChanged, this, &WindowShape::setComposited);
}

void WindowShape::setComposited(bool composited)
{
    // The mask is reapplied even when the state has not changed. Only a real change repaints the
    // window and emits the signal.
    const bool changed = composited != m_composited;
    m_composited = composited;
    update();
    if (changed) {
        m_window.update();
        emit compositedChanged(composited);
    }
}

void WindowShape::update()
{
    if (m_composited) {
        if (!m_window.mask().isEmpty())
            m_window.clearMask();
        return;
    }
    // The outline is flattened to an integer polygon, so curved edges are cut to whole pixels
    // without antialiasing.
    m_window.setMask(QRegion(m_outline().toFillPolygon().toPolygon()));
}

bool WindowShape::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window) {
        // Asked again on showing: the answer may have changed while the window was away.
        if (event->type() == QEvent::Show)
            setComposited(DesktopCompositing::isActive(m_compositing));
        else if (event->type() == QEvent::Resize)
            update();
    }
    return QObject::eventFilter(watched, event);
}
