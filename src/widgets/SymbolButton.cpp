/*
 * Draws a SystemSymbol centred in a fixed-size keyboard button whose size is the symbol's plus the
 * padding on each side, with the focus ring over the whole rectangle.
 */
#include "widgets/SymbolButton.h"

#include "widgets/FocusRing.h"

#include <QPainter>

#include <cmath>

SymbolButton::SymbolButton(SystemSymbol::Name symbol, qreal pointSize, QFont::Weight weight, QColor color, qreal padding, QWidget *parent)
    : KeyboardButton(parent), m_symbol(symbol), m_pointSize(pointSize), m_weight(weight), m_color(std::move(color)), m_padding(padding)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SymbolButton::sizeHint() const
{
    const QSizeF s = SystemSymbol::size(m_symbol, m_pointSize);
    // Rounds up so the symbol is never clipped: width 10.3 with padding 4 gives 19.
    return {static_cast<int>(std::ceil(s.width() + 2 * m_padding)), static_cast<int>(std::ceil(s.height() + 2 * m_padding))};
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SystemSymbol::paint(painter, m_symbol, QRectF(rect()), m_pointSize, m_weight, m_color);
    if (FocusRing::shows(this))
        FocusRing::paint(painter, QRectF(rect()), qMin(6.0, height() / 2.0));
}

void SymbolButton::setSymbol(SystemSymbol::Name symbol)
{
    if (m_symbol == symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}
