#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

// The level meter: one rounded bar per level, centred vertically in a row `maxHeight` high. A bar is
// level × maxHeight tall, at least 2 so silence still shows; levels are not clamped.
class WaveformView : public QWidget
{
    Q_OBJECT
public:
    WaveformView(QList<qreal> bars, QColor color, qreal barWidth, qreal spacing, qreal maxHeight, QWidget *parent = nullptr);

    void setBars(const QList<qreal> &bars);
    void setColor(const QColor &color);
    const QList<qreal> &bars() const { return m_bars; }
    QColor color() const { return m_color; }

    static qreal barHeight(qreal level, qreal maxHeight);
    // Each bar's rectangle, in the row's coordinates.
    QList<QRectF> barRects() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<qreal> m_bars;
    QColor m_color;
    qreal m_barWidth;
    qreal m_spacing;
    qreal m_maxHeight;
};
