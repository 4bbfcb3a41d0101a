#pragma once

#include <QString>

// Text rules for user-facing strings.
//   White space: the Unicode space separators (category Zs) and the tab.
//   White space and newlines: additionally the line and paragraph separators (Zl, Zp),
//   U+000A to U+000D and U+0085.
// Lengths the user sees are counted in grapheme clusters (what a reader calls a character), so a
// flag, an emoji family or a letter with combining accents counts as one.
namespace Text {

bool isWhitespace(QChar c);
bool isWhitespaceOrNewline(QChar c);

// Removes the characters of the set from both ends.
QString trimmingWhitespace(const QString &text);
QString trimmingWhitespaceAndNewlines(const QString &text);

qsizetype graphemeCount(const QString &text);
// The first `count` grapheme clusters (the whole text when it has fewer).
QString graphemePrefix(const QString &text, qsizetype count);

// A time in whole minutes and seconds, "M:SS" (no leading zeros on the minutes): the seconds are
// truncated toward zero, so 59.99 gives "0:59" and 3725 gives "62:05". Negative times and NaN give
// "0:00"; times beyond what 64-bit whole seconds hold are clamped to that range.
QString minutesSeconds(double seconds);

} // namespace Text
