#pragma once

#include <QGraphicsEffect>

// Draws a widget scaled about its centre (the pill's short pulse). At scale 1 it draws the widget
// unchanged; the widget's input area is not scaled.
class ScaleEffect : public QGraphicsEffect
{
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;

    qreal scale() const { return m_scale; }
    void setScale(qreal scale);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_scale = 1.0;
};
