#pragma once

#include <QWidget>

// The pill's hairline outline, drawn over the contents; it lets every click through.
class PillBorder : public QWidget
{
    Q_OBJECT
public:
    explicit PillBorder(QWidget *parent = nullptr);

    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius = 0;
};
