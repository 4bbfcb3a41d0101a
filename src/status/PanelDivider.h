#pragma once

#include <QWidget>

// A full-width hairline between groups of the tray panel's rows, with 4 px above and below.
class PanelDivider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPadding = 4;

    explicit PanelDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {0, 2 * kPadding + 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
