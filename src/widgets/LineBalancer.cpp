#include "widgets/LineBalancer.h"

#include "widgets/BalancedWrap.h"

#include <QEvent>
#include <QLabel>
#include <QStyle>

LineBalancer::LineBalancer(QLabel &label) : QObject(&label), m_label(label)
{
    setObjectName(QStringLiteral("lineBalancer"));
    label.installEventFilter(this);
}

LineBalancer &LineBalancer::of(QLabel &label)
{
    if (LineBalancer *made = find(label))
        return *made;
    return *new LineBalancer(label);
}

LineBalancer *LineBalancer::find(const QLabel &label)
{
    return label.findChild<LineBalancer *>(QStringLiteral("lineBalancer"), Qt::FindDirectChildrenOnly);
}

void LineBalancer::balanceLabelsIn(QWidget &root)
{
    for (QLabel *label : root.findChildren<QLabel *>())
        of(*label);
}

int LineBalancer::sideRoom() const
{
    return m_label.contentsMargins() == m_applied ? m_room.left() + m_room.right() : 0;
}

void LineBalancer::balance()
{
    // Margins set by others since the last time are the label's own: the room went with them.
    // Taking it out of those would leave the text narrower than measured, and cut off.
    if (m_label.contentsMargins() != m_applied)
        m_room = QMargins();
    const QMargins own = m_label.contentsMargins() - m_room;
    const int whole = m_label.width();
    if (!m_label.wordWrap() || whole <= 0)
        return;
    // QLabel's own measures (not a subclass's), with the room taken back out: the text's height
    // when wrapped at `width` less the label's own margins.
    const int room = sideRoom();
    const auto heightAt = [this, room](int width) { return m_label.QLabel::heightForWidth(width + room); };
    const int minimum = m_label.QLabel::minimumSizeHint().width() - room;
    const int wrapped = BalancedWrap::width(whole, minimum, heightAt);
    const int free = whole - wrapped;
    const Qt::Alignment side = QStyle::visualAlignment(m_label.layoutDirection(), m_label.alignment()) & Qt::AlignHorizontal_Mask;
    const int left = side.testFlag(Qt::AlignHCenter) ? free / 2 : side.testFlag(Qt::AlignRight) ? free : 0;
    m_room = QMargins(left, 0, free - left, 0);
    m_applied = own + m_room;
    if (m_applied == m_label.contentsMargins())
        return;
    m_label.setContentsMargins(m_applied);
    // The label keeps size hints worked out with the old margins until its text layout changes.
    m_label.setIndent(m_label.indent());
}

bool LineBalancer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_label) {
        switch (event->type()) {
        case QEvent::Resize:
            balance();
            break;
        case QEvent::FontChange:
        case QEvent::LayoutDirectionChange:
            // Once the label itself has taken the change in.
            QMetaObject::invokeMethod(this, &LineBalancer::balance, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
