#pragma once

#include "widgets/ShownText.h"

#include <QPlainTextEdit>

// Plain text of any length, laid out a part at a time (see TextParts): the first part is shown,
// and the next is added when the view is scrolled to the end of what it holds, so a text of
// megabytes opens as fast as a short one. A line longer than a part goes on on a line of its own.
// Direction controls in the text are shown as their codes, not applied (Text::directionControlsShown);
// a selection copied or dragged from the view gives the text's own characters.
class LongPlainTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    static constexpr qsizetype kPartLength = 20000; // characters

    explicit LongPlainTextView(QWidget *parent = nullptr);

    // Shows `text` from its start; the same text again changes nothing.
    void setText(const QString &text);
    const QString &text() const { return m_text; }
    // How much of the text is shown, in characters of the text.
    qsizetype shownLength() const { return m_shown; }

protected:
    QMimeData *createMimeDataFromSelection() const override;

private:
    void appendPart();

    QString m_text;
    ShownText m_shownText;
    qsizetype m_shown = 0;
};
