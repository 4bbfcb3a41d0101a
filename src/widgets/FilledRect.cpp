/*
 * Fills its whole rectangle with one colour and lets mouse events pass through; with a negative
 * width only the height is fixed, and the layout stretches it sideways.
 */
#include "widgets/FilledRect.h"

#include <QPainter>

FilledRect::FilledRect(QColor color, int width, int height, QWidget *parent)
    : QWidget(parent), m_color(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (width < 0) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedSize(width, height);
    }
}

void FilledRect::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color);
}
