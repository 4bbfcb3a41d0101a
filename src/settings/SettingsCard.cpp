/*
 * Paints the whole widget as an antialiased continuous rounded rectangle of radius 12, with the
 * raised background fill and a hairline outline.
 */
#include "settings/SettingsCard.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/Palette.h"

#include <QPainter>

SettingsCard::SettingsCard(QWidget *parent) : QWidget(parent) {}

void SettingsCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ContinuousRoundedRect::paintOutlined(painter, QRectF(rect()), 12, Palette::raisedBackground(), Palette::hairline());
}
