#include "app/RecentPrompt.h"

#include "common/Text.h"

namespace {
// Up to the first line feed. A line feed right after a carriage return belongs to one CR LF
// character, which does not end the line.
QString firstLine(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            return text.left(i);
    }
    return text;
}
} // namespace

QString RecentPrompt::deriveTitle(const QString &trimmedPrompt)
{
    QString line = Text::trimmingWhitespace(firstLine(trimmedPrompt));
    qsizetype markers = 0;
    while (markers < line.size() && (line.at(markers) == u'#' || line.at(markers) == u'*'))
        ++markers;
    line = Text::trimmingWhitespace(line.mid(markers));
    if (line.isEmpty())
        line = Text::trimmingWhitespaceAndNewlines(trimmedPrompt);
    if (Text::graphemeCount(line) > maximumTitleLength)
        line = Text::trimmingWhitespace(Text::graphemePrefix(line, maximumTitleLength)) + QChar(0x2026);
    return line;
}
