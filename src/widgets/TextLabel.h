#pragma once

#include <QLabel>

// A single line of plain text at its ideal size, in a given font and colour, on no background.
class TextLabel : public QLabel
{
    Q_OBJECT
public:
    TextLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const;
};
