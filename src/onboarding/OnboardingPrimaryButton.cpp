/*
 * Paints the main setup button and keeps its look current. setLook changes the title, symbol and
 * enabled state, then asks for new geometry and a repaint. sizeHint measures the text plus the
 * optional symbol, and paintEvent centres that same row on the bar. foreground and fill read
 * isEnabled at paint time, so the colours follow the enabled state.
 */
#include "onboarding/OnboardingPrimaryButton.h"

#include "onboarding/OnboardingPaint.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QPainter>

namespace {
// The gap between title and symbol; sizeHint and paintEvent both use it, so the measured and
// painted rows agree.
constexpr qreal symbolGap = 6;
constexpr int verticalPadding = 13;
} // namespace

OnboardingPrimaryButton::OnboardingPrimaryButton(const QString &title, std::optional<SystemSymbol::Name> systemImage,
                                                 bool isEnabled, QWidget *parent)
    : OnboardingButton(parent)
{
    setFont(UiFont::system(15, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    // The bar expands across the column, and its height stays fixed at the hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLook(title, systemImage, isEnabled);
}

void OnboardingPrimaryButton::setLook(const QString &title, std::optional<SystemSymbol::Name> systemImage, bool isEnabled)
{
    setText(title);
    setAccessibleName(title);
    m_symbol = systemImage;
    setEnabled(isEnabled);
    // The hint depends on the text and the symbol, so the layout is told to ask again.
    updateGeometry();
    update();
}

QColor OnboardingPrimaryButton::foreground() const
{
    return isEnabled() ? Palette::ink() : Palette::textTertiary();
}

QColor OnboardingPrimaryButton::fill() const
{
    return isEnabled() ? Palette::white() : Palette::hairline();
}

QSize OnboardingPrimaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(text());
    if (m_symbol)
        width += qCeil(symbolGap + SystemSymbol::size(*m_symbol, 15).width());
    // This leaves 24 points each side: a 100-point title with no symbol and an 18-point line gives
    // 148 by 44.
    return QSize(width + 48, metrics.height() + 2 * verticalPadding);
}

QSize OnboardingPrimaryButton::minimumSizeHint() const
{
    return sizeHint();
}

void OnboardingPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bar(rect());
    QColor background = fill();
    if (isDown())
        background = Palette::withOpacity(background, background.alphaF() * 0.8);
    OnboardingPaint::fill(painter, bar, 14, background);

    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const QSizeF symbol = m_symbol ? SystemSymbol::size(*m_symbol, 15) : QSizeF();
    const qreal rowWidth = textWidth + (m_symbol ? symbolGap + symbol.width() : 0);
    // Text and symbol are centred as one row. The text box gets one extra point so a fractional
    // advance does not clip it.
    const qreal left = bar.center().x() - rowWidth / 2.0;
    painter.setFont(font());
    painter.setPen(foreground());
    painter.drawText(QRectF(left, bar.top(), textWidth + 1, bar.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (m_symbol) {
        const QRectF box(left + textWidth + symbolGap, bar.center().y() - symbol.height() / 2.0, symbol.width(), symbol.height());
        SystemSymbol::paint(painter, *m_symbol, box, 15, QFont::DemiBold, foreground());
    }
    if (hasFocus())
        OnboardingPaint::focusRing(painter, bar, 14);
}
