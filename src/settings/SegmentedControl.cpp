/*
 * Draws a fixed-size pill of equal-width segments and tracks two indexes: m_current, the selected
 * segment, and m_focused, the one under the keyboard focus ring. A click, or Space or Return, goes
 * through choose, which selects and then emits activated even when that segment was already
 * selected. setCurrentIndex only selects. Every segment is as wide as the widest title plus
 * padding, so sizeHint, segmentRect and the click test share one geometry.
 */
#include "settings/SegmentedControl.h"

#include "widgets/ContinuousRoundedRect.h"
#include "widgets/FocusRing.h"
#include "widgets/KeyboardActivation.h"
#include "widgets/Palette.h"
#include "widgets/UiFont.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

SegmentedControl::SegmentedControl(const QStringList &titles, QWidget *parent) : QWidget(parent), m_titles(titles)
{
    setFont(UiFont::system(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SegmentedControl::setCurrentIndex(int index)
{
    // An out-of-range index is ignored and leaves the selection as it was.
    if (index == m_current || index < 0 || index >= m_titles.size())
        return;
    m_current = index;
    update();
}

int SegmentedControl::segmentWidth() const
{
    int widest = 0;
    for (const QString &title : m_titles)
        widest = std::max(widest, fontMetrics().horizontalAdvance(title));
    // With titles 40 and 55 px wide, each segment is 83 px: 14 px on each side of the widest
    // title.
    return widest + 28;
}

// Segments start 2 px in from the left edge and 2 px from the top and bottom. This matches the 4
// px sizeHint adds to the width.
QRect SegmentedControl::segmentRect(int index) const { return {2 + index * segmentWidth(), 2, segmentWidth(), height() - 4}; }

QSize SegmentedControl::sizeHint() const { return {4 + segmentWidth() * int(m_titles.size()), fontMetrics().height() + 12}; }

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(ContinuousRoundedRect::path(QRectF(rect()), 7), Palette::withOpacity(Palette::white(), 0.06));
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRectF segment = segmentRect(i);
        if (i == m_current)
            painter.fillPath(ContinuousRoundedRect::path(segment, 5), Palette::withOpacity(Palette::white(), 0.16));
        painter.setPen(i == m_current ? Palette::textPrimary() : Palette::textSecondary());
        painter.drawText(segment, Qt::AlignCenter, m_titles[i]);
    }
    if (FocusRing::shows(this))
        FocusRing::paint(painter, QRectF(segmentRect(m_focused)), 5);
}

void SegmentedControl::choose(int index)
{
    setCurrentIndex(index);
    emit activated(index);
}

void SegmentedControl::focusInEvent(QFocusEvent *event)
{
    // Each time focus comes in, the ring goes back to the selected segment, whichever segment it
    // was on when focus left.
    m_focused = m_current;
    QWidget::focusInEvent(event);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    if (KeyboardActivation::isSpaceOrReturn(event)) {
        choose(m_focused);
        return;
    }
    // The arrows stop at the ends instead of wrapping, and they only move the ring; nothing is
    // chosen until Space or Return.
    if (event->modifiers() == Qt::NoModifier && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        const int step = event->key() == Qt::Key_Left ? -1 : 1;
        m_focused = qBound(0, m_focused + step, int(m_titles.size()) - 1);
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_titles.size(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) {
            // A click also moves the ring to the clicked segment, so a later key press starts from
            // there. A release outside every segment does nothing.
            m_focused = i;
            choose(i);
            return;
        }
    }
}
