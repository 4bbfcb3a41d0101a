#pragma once

#include <QLabel>

// A centred text of the setup window that wraps onto as many lines as it needs and is never cut
// off (rich text for the welcome intro's highlighted run). Its lines are balanced: the text wraps
// in the narrowest width that takes no more lines, so no line is left with one short word.
class OnboardingText : public QLabel
{
    Q_OBJECT
public:
    OnboardingText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // As high as the text needs at the width the label has (a wrapped label's own hint guesses a
    // narrower width and asks for lines it never uses).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Balancing keeps the number of lines: the height is the one of the whole width.
    int heightForWidth(int width) const override;

    // The width the lines are wrapped in, centred in the label.
    int wrapWidth() const { return contentsRect().width(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The empty room beside the balanced lines, both sides together.
    int sideRoom() const;
    void balance();

    int m_hintWidth = 0;
};
