#pragma once

#include <QAbstractButton>

// A clickable row of the tray panel: hovered while the pointer is over it, or while the panel's
// keyboard highlight is on it (the two look the same, and the panel keeps only one at a time). It
// takes no focus: the panel holds the keyboard and runs the highlighted row.
class PanelRow : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PanelRow(QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    // The keyboard highlight: shown as hover.
    void setHovered(bool hovered);

signals:
    // The pointer came onto the row (or moved on it after the highlight had gone elsewhere), or left it.
    void pointerHoverChanged(bool hovered);

protected:
    bool event(QEvent *event) override;

private:
    void pointerHover(bool hovered);

    bool m_hovered = false;
};
