/*
 * Draws one large key cap: the constructor fixes the widget at its size hint, and paintEvent fills
 * the whole rectangle, centres the label and draws the edge.
 */
#include "onboarding/OnboardingKeyCapLarge.h"

#include "onboarding/OnboardingPaint.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QPainter>

OnboardingKeyCapLarge::OnboardingKeyCapLarge(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setFont(UiFont::system(20, QFont::DemiBold));
    // This follows setFont because sizeHint measures the label with the widget's own font.
    setFixedSize(sizeHint());
}

QSize OnboardingKeyCapLarge::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(m_label);
    // This leaves 12 points either side, never under 48 wide: a 30-point label gives 54, a
    // 10-point one stays 48.
    return QSize(std::max(48, text + 24), 48);
}

void OnboardingKeyCapLarge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF key(rect());
    OnboardingPaint::fill(painter, key, 10, Palette::withOpacity(Palette::white(), 0.06));
    painter.setPen(Palette::textPrimary());
    painter.drawText(key, Qt::AlignCenter, m_label);
    OnboardingPaint::border(painter, key, 10, Palette::hairline());
}
