#include "widgets/BalancedLabel.h"

#include "widgets/LineBalancer.h"

#include <QResizeEvent>

BalancedLabel::BalancedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
    m_balancer = &LineBalancer::of(*this);
}

BalancedLabel::BalancedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : BalancedLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // Its own colour wherever it sits: over a list's viewport, or in a button row, a label would
    // otherwise draw in the list's or the button's text colour.
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    setPalette(p);
    setForegroundRole(QPalette::WindowText);
    setFont(font);
}

void BalancedLabel::setText(const QString &text)
{
    QLabel::setText(text);
    m_balancer->balance();
}

int BalancedLabel::sideRoom() const
{
    return m_balancer->sideRoom();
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
    // Balanced anew by now: the balancer sees the resize first.
    QLabel::resizeEvent(event);
    if (width() != m_hintWidth) {
        m_hintWidth = width();
        updateGeometry();
    }
}
