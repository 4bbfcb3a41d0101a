/*
 * Paints a KeyboardButton as a filled capsule holding a symbol and a title centred together; each
 * setter acts only on a real change and calls updateGeometry where the width may change.
 * crossfadeTo keeps the label that was shown in m_outgoing and resets the fade to 0; each later
 * setCrossfadeProgress blends the size hint's width between the two labels and paints them with
 * complementary opacities, until 1 drops the old label.
 */
#include "status/CapsuleButton.h"

#include "widgets/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

CapsuleButton::CapsuleButton(const Look &look, SystemSymbol::Name symbol, const QString &title, QColor fill, QColor foreground, QWidget *parent)
    : KeyboardButton(parent), m_look(look), m_symbol(symbol), m_fill(std::move(fill)), m_foreground(std::move(foreground))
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

void CapsuleButton::crossfadeTo(SystemSymbol::Name symbol, const QString &title)
{
    if (symbol == m_symbol && title == text())
        return;
    // A fade already under way is replaced: its outgoing label is dropped and the label shown now
    // fades out from 0.
    m_outgoing = Label{m_symbol, text()};
    m_crossfade = 0.0;
    m_symbol = symbol;
    setText(title);
    updateGeometry();
    update();
}

void CapsuleButton::setCrossfadeProgress(qreal progress)
{
    // With no outgoing label the progress is ignored, so crossfadeProgress keeps reporting 1.
    if (!m_outgoing)
        return;
    m_crossfade = std::clamp(progress, 0.0, 1.0);
    if (m_crossfade >= 1.0)
        m_outgoing.reset();
    // The width changes with each step, so the layout is asked again every time.
    updateGeometry();
    update();
}

qreal CapsuleButton::labelWidth(const Label &label) const
{
    return SystemSymbol::size(label.symbol, m_look.symbolSize).width() + m_look.spacing + QFontMetricsF(font()).horizontalAdvance(label.title);
}

QSize CapsuleButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    const QSizeF symbol = SystemSymbol::size(m_symbol, m_look.symbolSize);
    qreal content = labelWidth({m_symbol, text()});
    if (m_outgoing)
        content = labelWidth(*m_outgoing) + (content - labelWidth(*m_outgoing)) * m_crossfade;
    const qreal w = m_look.paddingX * 2 + content;
    const qreal h = m_look.paddingY * 2 + std::max(symbol.height(), fm.height());
    // Rounded up so the label's fractional width and height are never cut off.
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

void CapsuleButton::paintLabel(QPainter &painter, const Label &label, qreal opacity) const
{
    const QRectF r(rect());
    const QSizeF symbol = SystemSymbol::size(label.symbol, m_look.symbolSize);
    // Each label is centred on its own width, so the outgoing and incoming labels both stay
    // centred while the capsule's width glides.
    const qreal x = (r.width() - labelWidth(label)) / 2.0;
    painter.setOpacity(opacity);
    SystemSymbol::paint(painter, label.symbol, QRectF(x, (r.height() - symbol.height()) / 2.0, symbol.width(), symbol.height()),
                        m_look.symbolSize, m_look.symbolWeight, m_foreground);
    painter.setFont(font());
    painter.setPen(m_foreground);
    const qreal textX = x + symbol.width() + m_look.spacing;
    painter.drawText(QRectF(textX, 0, r.width() - textX, r.height()), Qt::AlignLeft | Qt::AlignVCenter, label.title);
}

void CapsuleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    // A corner radius of half the height makes the ends full semicircles.
    painter.drawRoundedRect(r, r.height() / 2.0, r.height() / 2.0);
    if (m_outgoing)
        paintLabel(painter, *m_outgoing, 1.0 - m_crossfade);
    paintLabel(painter, {m_symbol, text()}, m_outgoing ? m_crossfade : 1.0);
    if (FocusRing::shows(this))
        FocusRing::paint(painter, r, r.height() / 2.0);
}
