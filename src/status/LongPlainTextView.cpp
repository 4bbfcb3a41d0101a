/*
 * Shows long plain text in parts: the next part is appended whenever the vertical scroll bar
 * reaches its maximum, until m_shown covers the whole text.
 */
#include "status/LongPlainTextView.h"

#include "common/Text.h"
#include "status/TextParts.h"

#include <QScrollBar>
#include <QTextCursor>

LongPlainTextView::LongPlainTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Appended parts are not kept as undo steps.
    setUndoRedoEnabled(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= verticalScrollBar()->maximum() && m_shown < m_text.size())
            appendPart();
    });
}

void LongPlainTextView::setText(const QString &text)
{
    // A non-empty document with the same text is left as it is; an empty document is always
    // refilled.
    if (text == m_text && !document()->isEmpty())
        return;
    m_text = text;
    m_shown = 0;
    clear();
    appendPart();
    moveCursor(QTextCursor::Start);
}

void LongPlainTextView::appendPart()
{
    const qsizetype end = TextParts::end(m_text, m_shown, kPartLength);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    if (TextParts::continuesALine(m_text, m_shown))
        cursor.insertBlock();
    cursor.insertText(Text::directionControlsShown(QStringView(m_text).mid(m_shown, end - m_shown).toString()));
    m_shown = end;
}
