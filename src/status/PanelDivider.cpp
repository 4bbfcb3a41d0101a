/*
 * Paints a one-pixel line across the widget's full width, kPadding pixels down, and ignores the
 * mouse so clicks reach whatever lies beneath it.
 */
#include "status/PanelDivider.h"

#include "widgets/Palette.h"

#include <QPainter>

PanelDivider::PanelDivider(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect line(0, kPadding, width(), 1);
    painter.fillRect(line, standardLine());
    painter.fillRect(line, Palette::hairline());
}
