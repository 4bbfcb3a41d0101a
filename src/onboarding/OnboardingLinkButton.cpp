#include "onboarding/OnboardingLinkButton.h"

#include <QPainter>

OnboardingLinkButton::OnboardingLinkButton(const QString &title, QFont font, const QColor &color, bool underlined,
                                           int topPadding, QWidget *parent)
    : QAbstractButton(parent), m_color(color), m_topPadding(topPadding)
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
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 2, metrics.height() + m_topPadding);
}

void OnboardingLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    QColor color = m_color;
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.7f);
    painter.setPen(color);
    painter.drawText(rect().adjusted(0, m_topPadding, 0, 0), Qt::AlignCenter, text());
}
