/*
 * Shows a Markdown prompt in a read-only text edit one part at a time, each source line becoming a
 * document block with its heading marker and list number highlighted. rebuild clears everything
 * and shows the first part; showMore appends the next part from m_shown. m_shownText records how
 * each shown line and break maps back to offsets in the prompt, so that a copied selection can be
 * turned back into the prompt's own text.
 */
#include "status/HighlightedMarkdownView.h"

#include "status/MarkdownHighlighting.h"
#include "widgets/Palette.h"
#include "widgets/TextParts.h"
#include "widgets/UiFont.h"

#include <QScrollBar>
#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

HighlightedMarkdownView::HighlightedMarkdownView(const QString &markdown, QWidget *parent)
    : QTextEdit(parent), m_markdown(markdown)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // The viewport, the widget and the palette's Base are all made transparent so the pane behind
    // shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Text, Palette::textPrimary());
    p.setColor(QPalette::Highlight, Palette::withOpacity(Palette::accent(), 0.8));
    p.setColor(QPalette::HighlightedText, Palette::white());
    setPalette(p);
    document()->setDefaultFont(UiFont::monospaced(12));
    // A slim, quiet scroll indicator that suits the dark pane.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 6px 3px 6px 0px; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 64); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    // Shows the first part and puts the cursor at the start.
    rebuild();
}

void HighlightedMarkdownView::setMarkdownText(const QString &markdown)
{
    // An unchanged prompt keeps what is shown, how far it was extended and where the cursor is.
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    rebuild();
}

void HighlightedMarkdownView::setPadding(qreal horizontal, qreal vertical)
{
    m_paddingX = horizontal;
    m_paddingY = vertical;
    applyPadding();
}

void HighlightedMarkdownView::applyPadding()
{
    QTextDocument *doc = document();
    // With the document margin at zero, the padding comes from the root frame's margins alone, one
    // value per axis.
    doc->setDocumentMargin(0);
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setLeftMargin(m_paddingX);
    frame.setRightMargin(m_paddingX);
    frame.setTopMargin(m_paddingY);
    frame.setBottomMargin(m_paddingY);
    doc->rootFrame()->setFrameFormat(frame);
}

void HighlightedMarkdownView::rebuild()
{
    document()->clear();
    m_shownText.clear();
    // Padding is applied again after clearing so the rebuilt text keeps it.
    applyPadding();
    m_shown = 0;
    showMore();
    moveCursor(QTextCursor::Start);
}

void HighlightedMarkdownView::showMore()
{
    // m_shown of zero means nothing is shown yet, so the first call always runs, even for an empty
    // prompt.
    if (m_shown > 0 && !hasMore())
        return;
    QTextDocument *doc = document();
    QTextCharFormat body;
    body.setFont(UiFont::monospaced(12));
    body.setForeground(Palette::textPrimary());
    QTextCharFormat heading;
    heading.setFont(UiFont::monospaced(12, QFont::Bold));
    heading.setForeground(Palette::white());
    QTextCharFormat number;
    number.setFont(UiFont::monospaced(12, QFont::DemiBold));
    number.setForeground(Palette::amber());

    const qsizetype begin = m_shown;
    const qsizetype end = TextParts::end(m_markdown, begin, kPartLength);
    // A part that goes on with a cut line is not the start of a Markdown line: no highlights.
    const bool continuesALine = TextParts::continuesALine(m_markdown, begin);

    // Inserted line by line: the document turns "\r\n" into one block break of its own, so offsets
    // in the raw text would drift by one per CRLF line end.
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.setCharFormat(body);
    const QStringList lines = QStringView(m_markdown).mid(begin, end - begin).toString().split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    qsizetype sourceLine = begin;   // where line i starts in the prompt
    qsizetype sourceLineEnd = begin; // where the line before it ended, before its line end
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0 || continuesALine) {
            cursor.insertBlock();
            m_shownText.appendBreak(sourceLineEnd, sourceLine);
        }
        // Example: in "ab\r\ncd" the first line is "ab\r", so next is 4 and the shown line ends at
        // 2; the second line's break then covers offsets 2 to 4, the CR and the LF together.
        const qsizetype next = sourceLine + lines[i].size() + 1;
        // The CR of a CRLF line end is not shown: it goes with the break.
        sourceLineEnd = next - 1 - (lines[i].endsWith(QLatin1Char('\r')) ? 1 : 0);
        const QString line = m_shownText.append(m_markdown, sourceLine, sourceLineEnd);
        sourceLine = next;
        const int lineStart = cursor.position();
        cursor.insertText(line, body);
        if (i == 0 && continuesALine)
            continue;
        // Highlights are found in the shown line, so their offsets are added to lineStart in the
        // document.
        for (const MarkdownHighlight &h : MarkdownHighlighting::highlights(line)) {
            QTextCursor range(doc);
            range.setPosition(lineStart + static_cast<int>(h.start));
            range.setPosition(lineStart + static_cast<int>(h.start + h.length), QTextCursor::KeepAnchor);
            range.mergeCharFormat(h.kind == MarkdownHighlight::Kind::headingMarker ? heading : number);
        }
        cursor.movePosition(QTextCursor::End);
    }
    m_shown = end;
}

QMimeData *HighlightedMarkdownView::createMimeDataFromSelection() const
{
    // The selection is mapped back to the prompt's text; the default copy of the shown text is
    // used only when that gives nothing.
    if (QMimeData *mime = m_shownText.selectionData(m_markdown, *document(), textCursor()))
        return mime;
    return QTextEdit::createMimeDataFromSelection();
}
