#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A small indeterminate spinner: twelve ticks whose brightness runs round the circle.
class ProgressSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressSpinner(QColor tint, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_tint;
    int m_step = 0;
    QVariantAnimation *m_animation;
};
