#pragma once

#include <QStringList>
#include <QWidget>

// A row of segments, exactly one of them selected; it takes its ideal size. `activated` reports
// the user's choice of a segment (not a change made through setCurrentIndex). From the keyboard:
// Tab reaches it with the focus ring on the selected segment, Left and Right move the ring, Space
// or Return chooses the segment under it.
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    SegmentedControl(const QStringList &titles, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // The segment's rectangle (tests click it).
    QRect segmentRect(int index) const;
    // The segment the focus ring is on while the control has the focus.
    int focusedSegment() const { return m_focused; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    int segmentWidth() const;
    void choose(int index);

    QStringList m_titles;
    int m_current = 0;
    int m_focused = 0;
};
