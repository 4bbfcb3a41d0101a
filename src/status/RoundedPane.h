#pragma once

#include <QColor>
#include <QWidget>

// A container drawn as a filled rounded rectangle with continuous corners.
class RoundedPane : public QWidget
{
    Q_OBJECT
public:
    RoundedPane(QColor fill, qreal radius, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
};
