/*
 * Sets up a wrapping, centred label in the given font and colour.
 */
#include "onboarding/OnboardingText.h"

OnboardingText::OnboardingText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : BalancedLabel(text, parent)
{
    // AutoText treats the text as rich only when it looks like markup.
    setTextFormat(Qt::AutoText);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    // The Minimum vertical policy lets the label grow taller than its hint to show every line.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}
