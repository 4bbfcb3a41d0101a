#include "onboarding/OnboardingText.h"

#include "status/BalancedWrap.h"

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

int OnboardingText::sideRoom() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right();
}

int OnboardingText::heightForWidth(int width) const
{
    // The label wraps inside its contents margins, which hold the balancing room.
    return QLabel::heightForWidth(width + sideRoom());
}

QSize OnboardingText::sizeHint() const
{
    const QSize hint = QLabel::sizeHint() - QSize(sideRoom(), 0);
    return m_hintWidth > 0 ? QSize(hint.width(), heightForWidth(m_hintWidth)) : hint;
}

QSize OnboardingText::minimumSizeHint() const
{
    return QLabel::minimumSizeHint() - QSize(sideRoom(), 0);
}

void OnboardingText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    balance();
    if (width() != m_hintWidth) {
        m_hintWidth = width();
        updateGeometry();
    }
}

void OnboardingText::balance()
{
    const int whole = width();
    const int wrapped = BalancedWrap::width(whole, minimumSizeHint().width(), [this](int w) { return heightForWidth(w); });
    const int left = (whole - wrapped) / 2;
    const QMargins room(left, 0, whole - wrapped - left, 0);
    if (room == contentsMargins())
        return;
    setContentsMargins(room);
    // The label keeps size hints worked out with the old margins until its text layout changes.
    setIndent(indent());
}
