#pragma once

#include <QColor>
#include <QWidget>

// A plain filled rectangle: the hairline dividers and separators.
class FilledRect : public QWidget
{
    Q_OBJECT
public:
    // A fixed size; a width of -1 means "as wide as the layout makes it".
    FilledRect(QColor color, int width, int height, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
