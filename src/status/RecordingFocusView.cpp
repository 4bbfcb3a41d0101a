#include "status/RecordingFocusView.h"

#include "status/RecordingFocusGeometry.h"

#include <QPainter>
#include <QPainterPath>

RecordingFocusView::RecordingFocusView()
    // Outside the window manager: a managed window would get a frame that takes the clicks, could
    // be kept off the panels and below full-screen windows, and would stay on one desktop.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowTitle(QStringLiteral("Lumko recording focus"));
}

void RecordingFocusView::setCutout(const QRectF &cutout)
{
    if (cutout == m_cutout)
        return;
    m_cutout = cutout;
    updateShape();
    update();
}

void RecordingFocusView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateShape();
}

void RecordingFocusView::updateShape()
{
    setMask(RecordingFocusGeometry::shape(size(), m_cutout));
}

void RecordingFocusView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(rect()));
    path.addRect(m_cutout);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, kDimOpacity));
}
