#include "onboarding/OnboardingText.h"

#include <QResizeEvent>

OnboardingText::OnboardingText(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::AutoText);
    setWordWrap(true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setFont(font);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QSize OnboardingText::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return m_hintWidth > 0 ? QSize(hint.width(), heightForWidth(m_hintWidth)) : hint;
}

void OnboardingText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (width() != m_hintWidth) {
        m_hintWidth = width();
        updateGeometry();
    }
}
