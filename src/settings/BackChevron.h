#pragma once

#include <QAbstractButton>

// The subpage's back button: a left chevron (13, semibold) with 6 of space on every side, white
// at 0.55, and under the pointer white at 0.95 on a faint rounded disc (no animation). Tab reaches
// it; Space or Return presses it.
class BackChevron : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BackChevron(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_hovered = false;
};
