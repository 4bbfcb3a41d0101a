/*
 * end cuts a part of at most length characters starting at begin. If a line feed falls inside, the
 * part ends just after the last one; otherwise the cut never splits a surrogate pair.
 * continuesALine tells whether begin falls inside a line rather than at its edge.
 */
#include "status/TextParts.h"

#include <algorithm>

qsizetype TextParts::end(const QString &text, qsizetype begin, qsizetype length)
{
    qsizetype end = std::min(text.size(), begin + length);
    if (end == text.size())
        return end;
    if (const qsizetype lineFeed = text.lastIndexOf(QLatin1Char('\n'), end - 1); lineFeed >= begin)
        return lineFeed + 1;
    if (end - begin > 1 && text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

bool TextParts::continuesALine(const QString &text, qsizetype begin)
{
    return begin > 0 && begin < text.size() && text.at(begin - 1) != QLatin1Char('\n') && text.at(begin) != QLatin1Char('\n');
}
