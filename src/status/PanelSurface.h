#pragma once

#include <QPainterPath>
#include <QRect>

class QPainter;

// The ground of the tray panel and of its submenu: the window colour in a rounded outline with a
// hairline on it.
namespace PanelSurface {
constexpr qreal kCornerRadius = 10;
// Its own vertical padding, so that no highlight touches the outline.
constexpr int kVerticalPadding = 4;

// The outline of a surface filling `rect`, which a window without a compositor is cut to.
QPainterPath outline(const QRect &rect);
// Cut to the outline (not `composited`), the whole rectangle is filled, so no transparent (black)
// rim is left between the cut and the smoothed edge.
void paint(QPainter &painter, const QRect &rect, bool composited);
} // namespace PanelSurface
