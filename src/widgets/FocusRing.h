#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

// The keyboard focus ring every custom-painted control draws: a line in the accent colour just
// inside the control's own rounded shape, so it is never clipped by the widget's edge.
namespace FocusRing {
constexpr qreal kWidth = 2;

const QColor &color();
// True while `widget` has the keyboard focus (only ever in the active window).
bool shows(const QWidget *widget);
// Strokes the ring inside `shape` (a rounded rectangle of corner radius `radius`).
void paint(QPainter &painter, const QRectF &shape, qreal radius);
} // namespace FocusRing
