#pragma once

#include <QColor>
#include <QWidget>

// A full-width divider between groups of the tray panel's rows, with 4 px above and below: the
// standard divider line of the panel's dark look, with the hairline laid over it.
class PanelDivider : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPadding = 4;

    // The standard divider line on a dark surface.
    static QColor standardLine() { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.1f); }

    explicit PanelDivider(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {0, 2 * kPadding + 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
