#pragma once

#include <QLabel>

// A centred text of the setup window that wraps onto as many lines as it needs and is never cut
// off (rich text for the welcome intro's highlighted run).
class OnboardingText : public QLabel
{
    Q_OBJECT
public:
    OnboardingText(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // As high as the text needs at the width the label has (a wrapped label's own hint guesses a
    // narrower width and asks for lines it never uses).
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_hintWidth = 0;
};
