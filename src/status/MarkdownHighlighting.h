#pragma once

#include <QList>
#include <QString>

// Which characters of a Markdown prompt are picked out when it is shown. Only two markers count:
// the first "## " of each line (wherever it stands), and a number with its full stop at the very
// start of a line ("12."). Nothing else of Markdown is interpreted.
struct MarkdownHighlight
{
    enum class Kind { headingMarker, listNumber };

    qsizetype start = 0; // offset in the whole text, in UTF-16 code units
    qsizetype length = 0;
    Kind kind = Kind::headingMarker;

    bool operator==(const MarkdownHighlight &) const = default;
};

namespace MarkdownHighlighting {
// The highlighted ranges of `markdown`, line by line (lines split at each line feed), and within a
// line the heading marker before the list number.
QList<MarkdownHighlight> highlights(const QString &markdown);
} // namespace MarkdownHighlighting
