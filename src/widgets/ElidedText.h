#pragma once

#include <QColor>
#include <QWidget>

// Wrapping text limited to a number of lines; what does not fit ends in an ellipsis at the end of
// the last line. Takes the width it is given and is as tall as the lines it shows. A text that
// fits is balanced: it wraps in the narrowest width that takes no more lines, so no line is left
// with one short word.
class ElidedText : public QWidget
{
    Q_OBJECT
public:
    ElidedText(const QString &text, const QFont &font, const QColor &color, int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // The lines shown at `width`, the last one elided when the text goes on.
    QStringList visibleLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The lines of the whole text wrapped at `width`, as (start, length) in the text.
    QList<std::pair<int, int>> wrap(int width) const;
    int widestWord() const;

    QString m_text;
    QColor m_color;
    int m_maxLines;
};
