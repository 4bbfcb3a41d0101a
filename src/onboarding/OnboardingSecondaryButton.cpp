/*
 * Paints the second setup button: a fixed-height bar whose width follows the layout, with the
 * title centred and a focus ring while it has the keyboard.
 */
#include "onboarding/OnboardingSecondaryButton.h"

#include "onboarding/OnboardingPaint.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QPainter>

OnboardingSecondaryButton::OnboardingSecondaryButton(const QString &title, QWidget *parent) : OnboardingButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setFont(UiFont::system(14, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize OnboardingSecondaryButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // 24 points each side of the text, and 13 above and below its line height.
    return QSize(metrics.horizontalAdvance(text()) + 48, metrics.height() + 26);
}

void OnboardingSecondaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor background = Palette::hairline();
    // Pressed, a slightly brighter white tint replaces the hairline fill.
    if (isDown())
        background = Palette::withOpacity(Palette::white(), 0.14);
    OnboardingPaint::fill(painter, QRectF(rect()), 14, background);
    painter.setFont(font());
    painter.setPen(Palette::textPrimary());
    painter.drawText(rect(), Qt::AlignCenter, text());
    if (hasFocus())
        OnboardingPaint::focusRing(painter, QRectF(rect()), 14);
}
