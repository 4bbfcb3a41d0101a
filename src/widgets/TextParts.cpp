#include "widgets/TextParts.h"

#include <algorithm>

qsizetype TextParts::end(const QString &text, qsizetype begin, qsizetype length)
{
    qsizetype end = std::min(text.size(), begin + length);
    if (end == text.size())
        return end;
    if (const qsizetype lineFeed = text.lastIndexOf(QLatin1Char('\n'), end - 1); lineFeed >= begin)
        return lineFeed + 1;
    // Neither half of a surrogate pair nor of a CR LF line end is shown without the other.
    if (end - begin > 1 && (text.at(end - 1).isHighSurrogate() || (text.at(end - 1) == u'\r' && text.at(end) == u'\n')))
        --end;
    return end;
}

bool TextParts::continuesALine(const QString &text, qsizetype begin)
{
    if (begin <= 0 || begin >= text.size() || text.at(begin - 1) == u'\n')
        return false;
    const bool atLineEnd = text.at(begin) == u'\n' || QStringView(text).sliced(begin).startsWith(u"\r\n");
    return !atLineEnd;
}
