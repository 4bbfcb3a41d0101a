#pragma once

#include <QString>

#include <vector>

class QMimeData;
class QTextCursor;
class QTextDocument;

// What a text view shows of a text, tied back to the text itself, so that a selection of what is
// shown gives the same part of the text. The view shows the text a piece at a time: each
// direction control as its code (Text::directionControlsShown), a CRLF line end as one line
// break, and line breaks of its own (a long line goes on on a line of its own). Positions of what
// is shown count as a text document counts them: a character or a line break each.
class ShownText
{
public:
    void clear();
    // Adds text[from, to) and returns it as it is shown: direction controls as their codes, each
    // CRLF as one line feed. Other characters stay as they are.
    QString append(const QString &text, qsizetype from, qsizetype to);
    // Adds a line break that stands for text[from, to): a line end left out of what append() was
    // given, or nothing at all for a break of the view's own.
    void appendBreak(qsizetype from, qsizetype to);
    // How much is shown, in positions.
    qsizetype length() const { return m_length; }
    // The part of the text under the shown range [start, end). A code or a CRLF counts whole once
    // any of it is in the range: what it stands for cannot be split.
    QString source(const QString &text, qsizetype start, qsizetype end) const;
    // What copying `selection` of `document` puts on the clipboard: the text's own part under it.
    // None when the document holds more or less than was shown through this map (text put in by
    // other means), which the view's own copy then handles.
    QMimeData *selectionData(const QString &text, const QTextDocument &document, const QTextCursor &selection) const;

private:
    // A stretch of what is shown and what it stands for: the same characters when the two are
    // equally long, else one unit (a code, a CRLF, a break) that stands for the whole stretch.
    struct Piece
    {
        qsizetype shown;
        qsizetype shownLength;
        qsizetype from;
        qsizetype sourceLength;
    };
    void add(qsizetype shownLength, qsizetype from, qsizetype sourceLength);
    // Where in the text the shown position `at` starts (`at` in a piece) or ends (`at` just past one).
    qsizetype sourceStart(qsizetype at) const;
    qsizetype sourceEnd(qsizetype at) const;
    const Piece *pieceAt(qsizetype at) const;

    std::vector<Piece> m_pieces;
    qsizetype m_length = 0;
};
