#include "widgets/BalancedLabel.h"

#include "widgets/BalancedWrap.h"

#include <QEvent>
#include <QResizeEvent>
#include <QStyle>

BalancedLabel::BalancedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

void BalancedLabel::setText(const QString &text)
{
    QLabel::setText(text);
    balance();
}

int BalancedLabel::sideRoom() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right();
}

int BalancedLabel::heightForWidth(int width) const
{
    // The label wraps inside its contents margins, which hold the balancing room.
    return QLabel::heightForWidth(width + sideRoom());
}

QSize BalancedLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint() - QSize(sideRoom(), 0);
    return m_hintWidth > 0 ? QSize(hint.width(), heightForWidth(m_hintWidth)) : hint;
}

QSize BalancedLabel::minimumSizeHint() const
{
    return QLabel::minimumSizeHint() - QSize(sideRoom(), 0);
}

void BalancedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    balance();
    if (width() != m_hintWidth) {
        m_hintWidth = width();
        updateGeometry();
    }
}

void BalancedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        balance();
}

void BalancedLabel::balance()
{
    const int whole = width();
    if (whole <= 0)
        return;
    const int wrapped = BalancedWrap::width(whole, minimumSizeHint().width(), [this](int w) { return heightForWidth(w); });
    const int room = whole - wrapped;
    const Qt::Alignment side = QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    const int left = side.testFlag(Qt::AlignHCenter) ? room / 2 : side.testFlag(Qt::AlignRight) ? room : 0;
    const QMargins margins(left, 0, room - left, 0);
    if (margins == contentsMargins())
        return;
    setContentsMargins(margins);
    // The label keeps size hints worked out with the old margins until its text layout changes.
    setIndent(indent());
}
