/*
 * Unicode-aware string helpers. They trim by two whitespace definitions, count and cut text by
 * grapheme clusters rather than UTF-16 units, and format seconds as m:ss. They also handle
 * bidirectional controls, either by wrapping text in an isolate with its own controls removed or
 * by showing controls and marks as visible codes.
 */
#include "common/Text.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
template <typename Predicate>
QString trimmed(const QString &text, Predicate inSet)
{
    // Trims from both ends. An all-whitespace string yields an empty one, because end stops at
    // begin.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && inSet(text.at(begin)))
        ++begin;
    while (end > begin && inSet(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

bool Text::isWhitespace(QChar c)
{
    // Counts only tab and space separators, so line breaks and other control characters survive
    // trimming.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool Text::isWhitespaceOrNewline(QChar c)
{
    const char16_t u = c.unicode();
    // Covers LF, VT, FF and CR (0x0A–0x0D) and NEL (0x85), which carry no separator category.
    if ((u >= 0x0A && u <= 0x0D) || u == 0x85)
        return true;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return u == u'\t';
    }
}

QString Text::trimmingWhitespace(const QString &text) { return trimmed(text, isWhitespace); }

QString Text::trimmingWhitespaceAndNewlines(const QString &text) { return trimmed(text, isWhitespaceOrNewline); }

qsizetype Text::graphemeCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each boundary after the start ends one grapheme, so "e" followed by a combining acute counts
    // as 1.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString Text::graphemePrefix(const QString &text, qsizetype count)
{
    if (count <= 0)
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // When the text has fewer graphemes than count, all of it is returned.
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}

QString Text::minutesSeconds(double seconds)
{
    const double t = seconds >= 0 ? seconds : 0; // NaN compares false and gives 0 as well
    // 2^63 as a double; anything at or above it does not fit a signed 64-bit count.
    constexpr double limit = 9223372036854775808.0;
    // Values at or above 2^63, infinity included, are capped, because converting them to int64 is
    // undefined. For example, 125.9 truncates to 125, giving "2:05".
    const std::int64_t whole = t >= limit ? std::numeric_limits<std::int64_t>::max() : std::int64_t(std::trunc(t));
    // Minutes are not wrapped into hours, so 3600 seconds gives "60:00".
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

namespace {
// The embeddings, overrides and isolates: each opens or closes a stretch of another direction.
bool isExplicitDirectionControl(char16_t u) { return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069); }

bool isDirectionControlOrMark(char16_t u) { return isExplicitDirectionControl(u) || u == 0x200E || u == 0x200F || u == 0x061C; }
} // namespace

QString Text::directionIsolated(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString result;
    result.reserve(text.size() + 2);
    // Wraps the text in FSI (U+2068) … PDI (U+2069). Embedded embeddings, overrides and isolates
    // are dropped, so none can end the isolate early or reach past it; the marks U+200E, U+200F
    // and U+061C are kept.
    result.append(QChar(0x2068));
    for (const QChar c : text) {
        if (isExplicitDirectionControl(c.unicode()))
            continue;
        result.append(c);
    }
    result.append(QChar(0x2069));
    return result;
}

std::optional<QString> Text::directionControlCode(QChar c)
{
    if (!isDirectionControlOrMark(c.unicode()))
        return std::nullopt;
    // For example, U+200F becomes "⟨U+200F⟩"; toUpper capitalises the hex digits.
    return QStringLiteral("⟨U+%1⟩").arg(uint(c.unicode()), 4, 16, QLatin1Char('0')).toUpper();
}

QString Text::directionControlsShown(const QString &text)
{
    const auto first = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return isDirectionControlOrMark(c.unicode()); });
    if (first == text.cend())
        return text; // the usual case: shared, not copied
    // Copies the untouched prefix before the first control once, then rebuilds the rest one
    // character at a time.
    QString result = text.left(first - text.cbegin());
    result.reserve(text.size() + 16);
    for (auto it = first; it != text.cend(); ++it) {
        if (const auto code = directionControlCode(*it))
            result += *code;
        else
            result += *it;
    }
    return result;
}
