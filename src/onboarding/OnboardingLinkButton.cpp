/*
 * Paints a text-only button: sizeHint reserves the text, the top padding and a margin for the
 * focus ring. paintEvent draws the text below the padding, dims it while pressed and adds the ring
 * when focused.
 */
#include "onboarding/OnboardingLinkButton.h"

#include "onboarding/OnboardingPaint.h"

#include <QPainter>

#include <algorithm>

namespace {
// Extra width on each side and extra height below the text, where the focus ring is drawn.
constexpr QSize kRingRoom(8, 3);
} // namespace

OnboardingLinkButton::OnboardingLinkButton(const QString &title, QFont font, const QColor &color, bool underlined,
                                           int topPadding, QWidget *parent)
    : OnboardingButton(parent), m_color(color), m_topPadding(topPadding)
{
    font.setUnderline(underlined);
    setFont(font);
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize OnboardingLinkButton::sizeHint() const
{
    // With 10 points of top padding, an 80-wide text 16 high gives 80 + 2 + 16 = 98 by 10 + 16 + 3
    // = 29.
    const QFontMetrics metrics(font());
    // Room beside and below the text for the focus ring; above it the ring shares the padding.
    return QSize(metrics.horizontalAdvance(text()) + 2 + 2 * kRingRoom.width(), m_topPadding + metrics.height() + kRingRoom.height());
}

void OnboardingLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    QColor color = m_color;
    // Pressed, the colour keeps its hue at 70% of its own opacity.
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.7f);
    painter.setPen(color);
    // The text is centred in what is left once the padding above and the ring room below are taken
    // off.
    painter.drawText(rect().adjusted(0, m_topPadding, 0, -kRingRoom.height()), Qt::AlignCenter, text());
    // The ring's top rises into the padding by at most 3 points: padding 10 puts it at 7, padding
    // 0 at the widget's top.
    if (hasFocus())
        OnboardingPaint::focusRing(painter, QRectF(rect()).adjusted(0, m_topPadding - std::min(m_topPadding, kRingRoom.height()), 0, 0), 6);
}
