/*
 * Paints a compact rounded button in a secondary or destructive style, with an optional leading
 * symbol, or a spinner in its place while busy. sizeHint measures the text plus that leading item
 * plus 28 px of padding. paintEvent uses the same measure to centre the content, so setSymbol and
 * setBusy call updateGeometry as well as update. Pressing deepens the fill, and Return clicks the
 * button from the keyboard.
 */
#include "settings/SettingsButton.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/FocusRing.h"
#include "widgets/KeyboardActivation.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
// symbolSize is the point size the symbol is measured and drawn at; gap is the space between the
// leading item and the text.
constexpr qreal symbolSize = 11;
constexpr int gap = 4;
} // namespace

SettingsButton::SettingsButton(Style style, const QString &title, QWidget *parent) : QAbstractButton(parent), m_style(style)
{
    setText(title);
    setFont(UiFont::system(12, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // Repaints on press and on release so that the fill follows isDown.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void SettingsButton::setSymbol(std::optional<SystemSymbol::Name> symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void SettingsButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The timer is created on first use and only stopped, not deleted, when the button goes idle.
    // Each 80 ms tick advances the spinner by one of its 12 spokes, about one turn per second.
    if (busy && !m_spinTimer) {
        m_spinTimer = new QTimer(this);
        m_spinTimer->setInterval(80);
        connect(m_spinTimer, &QTimer::timeout, this, [this] {
            m_spin = (m_spin + 1) % 12;
            update();
        });
    }
    if (m_spinTimer) {
        if (busy)
            m_spinTimer->start();
        else
            m_spinTimer->stop();
    }
    updateGeometry();
    update();
}

QSize SettingsButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    // The spinner takes precedence over a symbol: while busy, a fixed 10 px is reserved where the
    // symbol would be.
    if (m_busy)
        width += 10 + gap;
    else if (m_symbol)
        width += int(std::ceil(SystemSymbol::size(*m_symbol, symbolSize).width())) + gap;
    return {width + 28, metrics.height() + 14};
}

void SettingsButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const bool destructive = m_style == Style::destructive;
    const QColor base = destructive ? Palette::destructiveRed() : Palette::white();
    // Pressing doubles the destructive tint from 0.08 to 0.16 and raises the secondary one from
    // 0.06 to 0.10.
    const qreal fill = destructive ? (isDown() ? 0.16 : 0.08) : (isDown() ? 0.10 : 0.06);
    const QRectF box = QRectF(rect());
    painter.fillPath(ContinuousRoundedRect::path(box, 7), Palette::withOpacity(base, fill));
    const qreal border = destructive ? 1.0 : 0.5;
    painter.setPen(QPen(destructive ? Palette::withOpacity(base, 0.6) : Palette::withOpacity(Palette::white(), 0.10), border));
    // The stroke is inset by half its width so that all of it falls inside the widget rather than
    // being clipped at the edges.
    painter.drawPath(ContinuousRoundedRect::path(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 7));

    const QColor ink = destructive ? Palette::destructiveRed() : Palette::textPrimary();
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    // sizeHint's width minus its 28 px of padding is the content's width, so the leading item and
    // the text are centred together. For example, a 100 px button with 60 px of content starts
    // drawing at x = 20.
    qreal x = (width() - (sizeHint().width() - 28)) / 2.0;
    if (m_busy) {
        const QPointF c(x + 5, height() / 2.0);
        for (int i = 0; i < 12; ++i) {
            // Twelve spokes 30 degrees apart run from radius 2.5 to 5. The spoke at index m_spin
            // is faintest (opacity 0.25) and the one just before it is strongest (about 0.94).
            const qreal angle = i * M_PI / 6.0;
            const qreal fade = ((i - m_spin + 12) % 12) / 12.0;
            painter.setPen(QPen(Palette::withOpacity(ink, 0.25 + 0.75 * fade), 1.2, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(c + QPointF(std::cos(angle) * 2.5, std::sin(angle) * 2.5),
                             c + QPointF(std::cos(angle) * 5, std::sin(angle) * 5));
        }
        x += 10 + gap;
    } else if (m_symbol) {
        const QSizeF s = SystemSymbol::size(*m_symbol, symbolSize);
        SystemSymbol::paint(painter, *m_symbol, QRectF(x, 0, s.width(), height()), symbolSize, QFont::Medium, ink);
        x += std::ceil(s.width()) + gap;
    }
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (FocusRing::shows(this))
        FocusRing::paint(painter, box, 7);
}

void SettingsButton::keyPressEvent(QKeyEvent *event)
{
    // Return clicks the button here; every other key, Space included, goes to QAbstractButton's
    // own handling.
    if (KeyboardActivation::isReturn(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
