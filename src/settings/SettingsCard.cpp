#include "settings/SettingsCard.h"

#include "status/ContinuousRoundedRect.h"
#include "status/Palette.h"

#include <QPainter>

SettingsCard::SettingsCard(QWidget *parent) : QWidget(parent) {}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousRoundedRect::path(QRectF(rect()), 12), Palette::raisedBackground());
    painter.setPen(QPen(Palette::hairline(), 0.5));
    painter.drawPath(ContinuousRoundedRect::path(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 12));
}
