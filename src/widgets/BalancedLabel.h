#pragma once

#include <QLabel>

// A word-wrapped label whose lines are balanced: the text wraps in the narrowest width that takes
// no more lines than the label's own width does, so no line is left with one short word. The room
// this frees stands beside the lines (as contents margins): on both sides of a centred text, on the
// trailing side of a leading one. The height is the one of the whole width.
class BalancedLabel : public QLabel
{
    Q_OBJECT
public:
    explicit BalancedLabel(const QString &text, QWidget *parent = nullptr);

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
    void changeEvent(QEvent *event) override;

private:
    // The empty room beside the balanced lines, both sides together.
    int sideRoom() const;
    void balance();

    int m_hintWidth = 0;
};
