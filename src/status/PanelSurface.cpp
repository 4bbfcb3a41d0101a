/*
 * Paints the panel's rounded background with its hairline, and gives the same outline for cutting
 * an uncomposited window to shape.
 */
#include "status/PanelSurface.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"

#include <QPainter>

namespace PanelSurface {
QPainterPath outline(const QRect &rect)
{
    return ContinuousRoundedRect::path(QRectF(rect), kCornerRadius);
}

void paint(QPainter &painter, const QRect &rect, bool composited)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the one-pixel pen is centred on pixel centres and stays wholly
    // inside rect.
    const QPainterPath shape = ContinuousRoundedRect::path(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius);
    if (composited)
        painter.fillPath(shape, Palette::windowBackground());
    else
        painter.fillRect(rect, Palette::windowBackground());
    painter.setPen(QPen(Palette::hairline(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}
} // namespace PanelSurface
