#pragma once

#include <QLabel>

class LineBalancer;

// A word-wrapped label whose lines are balanced (see LineBalancer), so no line is left with one
// short word. The height is the one of the whole width.
class BalancedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit BalancedLabel(const QString &text, QWidget *parent = nullptr);
    // Plain text in `font` and `color`, its own colour wherever it sits.
    BalancedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // Hides QLabel's: the lines are balanced again for the new text.
    void setText(const QString &text);

    // As high as the text needs at the width the label has (a wrapped label's own hint guesses a
    // narrower width and asks for lines it never uses).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // The width the lines are wrapped in.
    int wrapWidth() const { return contentsRect().width(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The empty room beside the balanced lines, both sides together.
    int sideRoom() const;

    LineBalancer *m_balancer;
    int m_hintWidth = 0;
};
