/*
 * Splits the text at line feeds and, per line, records the first heading marker and a leading
 * number with its full stop, as offsets into the whole text.
 */
#include "status/MarkdownHighlighting.h"

#include <QRegularExpression>

namespace MarkdownHighlighting {

QList<MarkdownHighlight> highlights(const QString &markdown)
{
    // Digits of any script, as Unicode classes them.
    static const QRegularExpression listNumber(QStringLiteral("^\\d+\\."), QRegularExpression::UseUnicodePropertiesOption);
    static const QString headingMarker = QStringLiteral("## ");

    QList<MarkdownHighlight> result;
    qsizetype lineStart = 0;
    for (const QString &line : markdown.split(QLatin1Char('\n'), Qt::KeepEmptyParts)) {
        if (const qsizetype at = line.indexOf(headingMarker); at >= 0)
            result.append({lineStart + at, headingMarker.size(), MarkdownHighlight::Kind::headingMarker});
        if (const QRegularExpressionMatch match = listNumber.match(line); match.hasMatch())
            result.append({lineStart + match.capturedStart(), match.capturedLength(), MarkdownHighlight::Kind::listNumber});
        // The +1 counts the line feed: in "a\n## b" the second line starts at 2, so its marker
        // spans offsets 2 to 5.
        lineStart += line.size() + 1;
    }
    return result;
}
} // namespace MarkdownHighlighting
