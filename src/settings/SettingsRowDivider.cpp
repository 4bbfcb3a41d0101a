/*
 * A 1 px tall strip that stretches across its row and paints a half-pixel hairline.
 */
#include "settings/SettingsRowDivider.h"

#include "widgets/Palette.h"

#include <QPainter>

SettingsRowDivider::SettingsRowDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsRowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The line runs from x = 20 to width - 20; a width of 400 gives a 360 px line.
    painter.fillRect(QRectF(20, 0, width() - 40, 0.5), Palette::hairline());
}
