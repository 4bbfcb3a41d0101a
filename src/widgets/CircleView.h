#pragma once

#include <QWidget>

// A filled circle of a given diameter, drawn at an opacity.
class CircleView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    CircleView(QColor color, qreal diameter, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    qreal m_diameter;
    qreal m_opacity = 1.0;
};
