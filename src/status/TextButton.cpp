/*
 * Lays out and paints the text button. sizeHint and paintEvent measure the same symbol size,
 * spacing and title advance, so the painted label fills the hinted size. Look decides whether the
 * symbol comes before or after the title. The symbol is centred vertically, and the title is drawn
 * left-aligned and vertically centred across the widget's height.
 */
#include "status/TextButton.h"

#include "widgets/FocusRingOverlay.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

TextButton::TextButton(SystemSymbol::Name symbol, const QString &title, QWidget *parent)
    : TextButton(symbol, title, Look{}, parent)
{
}

TextButton::TextButton(SystemSymbol::Name symbol, const QString &title, const Look &look, QWidget *parent)
    : KeyboardButton(parent), m_symbol(symbol), m_look(look)
{
    setText(title);
    // The title size goes into the widget's font, which both sizeHint and paintEvent measure.
    setFont(UiFont::system(look.titleSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clear of the label all round; the pill rows leave at least this much space about it.
    FocusRingOverlay::attach(this, 5, QMargins(4, 4, 4, 4));
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QSizeF symbol = SystemSymbol::size(m_symbol, m_look.symbolSize);
    // Symbol, gap and title sit side by side. For example, a symbol 10 wide, spacing 4 and a title
    // 40.3 wide give 54.3, which is rounded up to 55.
    const qreal w = symbol.width() + m_look.spacing + fm.horizontalAdvance(text());
    const qreal h = std::max(symbol.height(), fm.height());
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor color = Palette::textSecondary();
    const QFontMetricsF fm(font());
    const QSizeF symbol = SystemSymbol::size(m_symbol, m_look.symbolSize);
    const qreal titleWidth = fm.horizontalAdvance(text());
    const qreal symbolX = m_look.symbolAfterTitle ? titleWidth + m_look.spacing : 0.0;
    const qreal titleX = m_look.symbolAfterTitle ? 0.0 : symbol.width() + m_look.spacing;
    SystemSymbol::paint(painter, m_symbol, QRectF(symbolX, (height() - symbol.height()) / 2.0, symbol.width(), symbol.height()),
                        m_look.symbolSize, m_look.symbolWeight, color);
    painter.setFont(font());
    painter.setPen(color);
    // The extra pixel gives the title's fractional advance some slack inside its text rectangle.
    painter.drawText(QRectF(titleX, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
