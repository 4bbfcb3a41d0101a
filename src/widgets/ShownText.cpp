/*
 * Maps positions in what a text view shows back to the source text. append() and appendBreak()
 * feed add(), which stores pieces in rising shown order (each starts at the running m_length) and
 * merges touching verbatim runs. pieceAt() binary-searches that order, and source() cuts the text
 * between sourceStart() and sourceEnd(), which widen a range to whole units.
 */
#include "widgets/ShownText.h"

#include "common/Text.h"

#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

void ShownText::clear()
{
    m_pieces.clear();
    m_length = 0;
}

QString ShownText::append(const QString &text, qsizetype from, qsizetype to)
{
    QString shown;
    shown.reserve(to - from);
    qsizetype run = from; // start of the characters shown as they are, not yet added
    // Flushes the verbatim run [run, end); an empty run reaches add() as 0, 0 and is dropped
    // there.
    const auto addRun = [&](qsizetype end) {
        add(end - run, run, end - run);
        shown += QStringView(text).mid(run, end - run);
    };
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (const auto code = Text::directionControlCode(c)) {
            addRun(i);
            // One source character stands for as many shown positions as its code has characters.
            add(code->size(), i, 1);
            shown += *code;
            run = i + 1;
        } else if (c == u'\r' && i + 1 < to && text.at(i + 1) == u'\n') {
            addRun(i);
            add(1, i, 2);
            shown += u'\n';
            // Skips both CR and LF: a CR at 4 leaves i at 5 and the next run starting at 6.
            run = ++i + 1;
        }
    }
    addRun(to);
    return shown;
}

void ShownText::appendBreak(qsizetype from, qsizetype to) { add(1, from, to - from); }

void ShownText::add(qsizetype shownLength, qsizetype from, qsizetype sourceLength)
{
    if (shownLength == 0 && sourceLength == 0)
        return;
    // Runs of characters shown as they are join into one piece.
    if (!m_pieces.empty() && shownLength == sourceLength) {
        Piece &last = m_pieces.back();
        // Merges only when both pieces are verbatim and the source is contiguous: piece {0, 5, 10,
        // 5} plus add(3, 15, 3) becomes {0, 8, 10, 8}.
        if (last.shownLength == last.sourceLength && last.from + last.sourceLength == from) {
            last.shownLength += shownLength;
            last.sourceLength += sourceLength;
            m_length += shownLength;
            return;
        }
    }
    m_pieces.push_back({m_length, shownLength, from, sourceLength});
    m_length += shownLength;
}

const ShownText::Piece *ShownText::pieceAt(qsizetype at) const
{
    // Finds the first piece starting after `at`; the one before it is the only candidate.
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), at, [](qsizetype position, const Piece &piece) {
        return position < piece.shown;
    });
    if (after == m_pieces.begin())
        return nullptr;
    const Piece &piece = *(after - 1);
    return at < piece.shown + piece.shownLength ? &piece : nullptr;
}

qsizetype ShownText::sourceStart(qsizetype at) const
{
    const Piece *piece = pieceAt(at);
    if (!piece)
        return m_pieces.empty() ? 0 : m_pieces.back().from + m_pieces.back().sourceLength;
    return piece->shownLength == piece->sourceLength ? piece->from + (at - piece->shown) : piece->from;
}

qsizetype ShownText::sourceEnd(qsizetype at) const
{
    // Looks at the position before `at`, so a unit partly in the range counts whole: a CRLF piece
    // {5, 1, 7, 2} gives sourceEnd(6) = 9.
    const Piece *piece = pieceAt(at - 1);
    if (!piece)
        return sourceStart(at);
    return piece->shownLength == piece->sourceLength ? piece->from + (at - piece->shown) : piece->from + piece->sourceLength;
}

QString ShownText::source(const QString &text, qsizetype start, qsizetype end) const
{
    start = std::clamp<qsizetype>(start, 0, m_length);
    end = std::clamp<qsizetype>(end, start, m_length);
    if (start == end)
        return {};
    const qsizetype from = sourceStart(start);
    const qsizetype to = std::max(from, sourceEnd(end));
    return text.mid(from, to - from);
}

QMimeData *ShownText::selectionData(const QString &text, const QTextDocument &document, const QTextCursor &selection) const
{
    // characterCount() includes the document's final paragraph separator, hence the minus one.
    if (document.characterCount() - 1 != m_length)
        return nullptr;
    // The caller takes ownership of the returned object.
    auto *mime = new QMimeData;
    mime->setText(source(text, selection.selectionStart(), selection.selectionEnd()));
    return mime;
}
