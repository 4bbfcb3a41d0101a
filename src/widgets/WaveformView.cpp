/*
 * Draws a fixed-size row of rounded bars that ignores the mouse. barRects turns each level into a
 * rectangle, sizeHint sums the bar widths and gaps, and paintEvent centres the row and fills each
 * rectangle.
 */
#include "widgets/WaveformView.h"

#include "widgets/ContinuousRoundedRect.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

WaveformView::WaveformView(QList<qreal> bars, QColor color, qreal barWidth, qreal spacing, qreal maxHeight, QWidget *parent)
    : QWidget(parent), m_bars(std::move(bars)), m_color(std::move(color)), m_barWidth(barWidth), m_spacing(spacing), m_maxHeight(maxHeight)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WaveformView::setBars(const QList<qreal> &bars)
{
    if (bars == m_bars)
        return;
    // Only a new bar count changes the size hint, so only then is the layout asked again.
    const bool countChanged = bars.size() != m_bars.size();
    m_bars = bars;
    if (countChanged)
        updateGeometry();
    update();
}

void WaveformView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

qreal WaveformView::barHeight(qreal level, qreal maxHeight)
{
    // The floor of 2 keeps zero or negative levels visible: level 0.5 with maxHeight 20 gives 10,
    // and level 0 gives 2.
    return std::max(level * maxHeight, 2.0);
}

QList<QRectF> WaveformView::barRects() const
{
    QList<QRectF> rects;
    rects.reserve(m_bars.size());
    const qreal centreY = m_maxHeight / 2.0;
    for (qsizetype i = 0; i < m_bars.size(); ++i) {
        const qreal h = barHeight(m_bars[i], m_maxHeight);
        rects.append(QRectF(qreal(i) * (m_barWidth + m_spacing), centreY - h / 2.0, m_barWidth, h));
    }
    return rects;
}

QSize WaveformView::sizeHint() const
{
    const qsizetype n = m_bars.size();
    // n bars leave n − 1 gaps, so 3 bars 4 wide with spacing 2 take 16.
    const qreal width = n == 0 ? 0.0 : qreal(n) * m_barWidth + qreal(n - 1) * m_spacing;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(m_maxHeight))};
}

void WaveformView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Centre the row in whatever height the layout gave us; tall bars may overflow the row.
    painter.translate(0, (height() - m_maxHeight) / 2.0);
    for (const QRectF &r : barRects())
        painter.drawPath(ContinuousRoundedRect::path(r, std::min(r.width(), r.height()) / 2.0));
}
