/*
 * Shows a long text by inserting it into the editor a part at a time. setText resets and inserts
 * the first part, and reaching the scroll bar's maximum appends the next. m_shown counts the
 * characters of m_text inserted so far, and m_shownText maps what is shown back to the text so
 * copies give the original characters.
 */
#include "widgets/LongPlainTextView.h"

#include "widgets/TextParts.h"

#include <QScrollBar>
#include <QTextCursor>

LongPlainTextView::LongPlainTextView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setUndoRedoEnabled(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= verticalScrollBar()->maximum() && m_shown < m_text.size())
            appendPart();
    });
}

void LongPlainTextView::setText(const QString &text)
{
    // The emptiness check lets the same text refill a view whose document was cleared.
    if (text == m_text && !document()->isEmpty())
        return;
    m_text = text;
    m_shown = 0;
    m_shownText.clear();
    clear();
    appendPart();
    moveCursor(QTextCursor::Start);
}

void LongPlainTextView::appendPart()
{
    const qsizetype end = TextParts::end(m_text, m_shown, kPartLength);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // A part that starts mid-line goes on a new block, and the break is recorded in m_shownText at
    // position m_shown.
    if (TextParts::continuesALine(m_text, m_shown)) {
        cursor.insertBlock();
        m_shownText.appendBreak(m_shown, m_shown);
    }
    cursor.insertText(m_shownText.append(m_text, m_shown, end));
    m_shown = end;
}

QMimeData *LongPlainTextView::createMimeDataFromSelection() const
{
    if (QMimeData *mime = m_shownText.selectionData(m_text, *document(), textCursor()))
        return mime;
    return QPlainTextEdit::createMimeDataFromSelection();
}
