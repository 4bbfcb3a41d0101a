#include "status/RecordingFocusView.h"

#include "platform/DesktopCompositing.h"
#include "status/RecordingFocusGeometry.h"
#include "widgets/Palette.h"

#include <QPainter>
#include <QPainterPath>

RecordingFocusView::RecordingFocusView(const DesktopCompositing *compositing)
    // Outside the window manager: a managed window would get a frame that takes the clicks, could
    // be kept off the panels and below full-screen windows, and would stay on one desktop.
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint
                           | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint)
    , m_compositing(compositing)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setWindowTitle(QStringLiteral("Lumko recording focus"));
    // A compositor may start or stop during a recording.
    if (compositing) {
        connect(compositing, &DesktopCompositing::activeChanged, this, [this](bool active) {
            if (active != m_composited) {
                updateShape();
                update();
            }
        });
    }
}

void RecordingFocusView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateShape();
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
    m_composited = DesktopCompositing::isActive(m_compositing);
    const QRegion shape = RecordingFocusGeometry::shape(size(), m_cutout, m_composited);
    // An empty mask means no mask: the window would show whole. Nothing to show (the recorded
    // rectangle covers the screen) is a shape that lies outside the window.
    setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}

void RecordingFocusView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_composited) {
        painter.fillRect(rect(), Palette::recordingRed()); // the shape keeps the frame only
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(rect()));
    path.addRect(m_cutout);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, kDimOpacity));
}
