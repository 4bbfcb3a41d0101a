#pragma once

#include <QStringList>
#include <QWidget>

// A row of segments, exactly one of them selected; it takes its ideal size. `activated` reports
// a click on a segment (not a change made through setCurrentIndex).
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    SegmentedControl(const QStringList &titles, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // The segment's rectangle (tests click it).
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int segmentWidth() const;

    QStringList m_titles;
    int m_current = 0;
};
