#include "settings/SegmentedControl.h"

#include "status/ContinuousRoundedRect.h"
#include "status/Palette.h"
#include "status/UiFont.h"

#include <QMouseEvent>
#include <QPainter>

SegmentedControl::SegmentedControl(const QStringList &titles, QWidget *parent) : QWidget(parent), m_titles(titles)
{
    setFont(UiFont::system(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SegmentedControl::setCurrentIndex(int index)
{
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
    return widest + 28;
}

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
}

void SegmentedControl::mouseReleaseEvent(QMouseEvent *event)
{
    for (int i = 0; i < m_titles.size(); ++i) {
        if (segmentRect(i).contains(event->position().toPoint())) {
            setCurrentIndex(i);
            emit activated(i);
            return;
        }
    }
}
