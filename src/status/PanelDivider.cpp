#include "status/PanelDivider.h"

#include "status/Palette.h"

#include <QPainter>

PanelDivider::PanelDivider(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PanelDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(0, kPadding, width(), 1), Palette::hairline());
}
