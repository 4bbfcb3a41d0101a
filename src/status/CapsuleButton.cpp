#include "status/CapsuleButton.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

CapsuleButton::CapsuleButton(const Look &look, SystemSymbol::Name symbol, const QString &title, QColor fill, QColor foreground, QWidget *parent)
    : QAbstractButton(parent), m_look(look), m_symbol(symbol), m_fill(std::move(fill)), m_foreground(std::move(foreground))
{
    setText(title);
    setFont(look.titleFont);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleButton::setSymbol(SystemSymbol::Name symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

void CapsuleButton::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    updateGeometry();
}

void CapsuleButton::setFill(const QColor &fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void CapsuleButton::setForeground(const QColor &foreground)
{
    if (foreground == m_foreground)
        return;
    m_foreground = foreground;
    update();
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QSizeF symbol = SystemSymbol::size(m_symbol, m_look.symbolSize);
    const qreal w = m_look.paddingX * 2 + symbol.width() + m_look.spacing + fm.horizontalAdvance(text());
    const qreal h = m_look.paddingY * 2 + std::max(symbol.height(), fm.height());
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);

    const QFontMetricsF fm(font());
    const QSizeF symbol = SystemSymbol::size(m_symbol, m_look.symbolSize);
    const qreal contentWidth = symbol.width() + m_look.spacing + fm.horizontalAdvance(text());
    const qreal x = (r.width() - contentWidth) / 2.0;
    SystemSymbol::paint(painter, m_symbol, QRectF(x, (r.height() - symbol.height()) / 2.0, symbol.width(), symbol.height()),
                        m_look.symbolSize, m_look.symbolWeight, m_foreground);
    painter.setFont(font());
    painter.setPen(m_foreground);
    const qreal textX = x + symbol.width() + m_look.spacing;
    painter.drawText(QRectF(textX, 0, r.width() - textX, r.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
