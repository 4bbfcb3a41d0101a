/*
 * Paints a fixed 96-point round badge: a translucent halo of the colour, a solid disc centred in
 * it, and a white symbol on the disc.
 */
#include "onboarding/HaloBadge.h"

#include "widgets/Palette.h"

#include <QPainter>

HaloBadge::HaloBadge(QColor color, SystemSymbol::Name systemName, QWidget *parent)
    : QWidget(parent), m_color(color), m_symbol(systemName)
{
    setFixedSize(96, 96);
}

void HaloBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::withOpacity(m_color, 0.18));
    painter.drawEllipse(QRectF(0, 0, 96, 96));
    painter.setBrush(m_color);
    // Inset 16 on each side because (96 − 64) / 2 = 16, which centres the disc; the symbol is
    // drawn in the same rect.
    painter.drawEllipse(QRectF(16, 16, 64, 64));
    SystemSymbol::paint(painter, m_symbol, QRectF(16, 16, 64, 64), 26, QFont::Bold, Palette::white());
}
