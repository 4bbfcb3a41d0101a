#pragma once

#include "widgets/KeyboardButton.h"

#include <QColor>

class QVariantAnimation;

// The round dismiss button of the result: a cross at 10 (semibold) in a 26 × 26 circle. Under the
// pointer a grey disc fades in and the cross brightens (ease-in-out, 0.15 s). The circle takes clicks,
// and the focus ring follows its edge.
class HoverDiscButton : public KeyboardButton
{
    Q_OBJECT
public:
    explicit HoverDiscButton(QWidget *parent = nullptr);

    static QColor discColor();
    bool isHovering() const { return m_hovering; }
    // 0 (pointer away) to 1 (pointer over), following the fade.
    qreal hoverProgress() const { return m_progress; }

    QSize sizeHint() const override { return {26, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    void setHovering(bool hovering);

    bool m_hovering = false;
    qreal m_progress = 0.0;
    QVariantAnimation *m_animation;
};
