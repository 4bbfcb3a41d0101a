/*
 * Paints one SystemSymbol centred in a fixed-size widget that ignores the mouse, so clicks reach
 * whatever lies beneath it.
 */
#include "widgets/SymbolView.h"

#include <QPainter>

#include <cmath>

SymbolView::SymbolView(SystemSymbol::Name name, qreal pointSize, QFont::Weight weight, QColor color, QWidget *parent)
    : QWidget(parent), m_name(name), m_pointSize(pointSize), m_weight(weight), m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setName(SystemSymbol::Name name)
{
    if (name == m_name)
        return;
    m_name = name;
    // The name decides the size hint, so the layout is asked to recheck it; a colour change only
    // repaints.
    updateGeometry();
    update();
}

void SymbolView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const
{
    const QSizeF s = SystemSymbol::size(m_name, m_pointSize);
    // Rounds up, with no padding, so the symbol's box fits whole.
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    SystemSymbol::paint(painter, m_name, QRectF(rect()), m_pointSize, m_weight, m_color);
}
