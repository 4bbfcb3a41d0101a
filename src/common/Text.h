#pragma once

#include <QString>

#include <optional>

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

// Text from outside (a prompt's title, a name another program gave) made safe to show in a line
// or label: wrapped in U+2068 FIRST STRONG ISOLATE … U+2069 POP DIRECTIONAL ISOLATE, so it takes
// the direction of its own first strong letter and neither sets nor takes the direction of what
// stands around it. The explicit direction controls inside it (the embeddings and overrides
// U+202A to U+202E, the isolates U+2066 to U+2069) are left out: an override would still show the
// rest of the text reversed, and a stray U+2069 would end the isolation early. For display only;
// the empty text stays empty.
QString directionIsolated(const QString &text);

// A text the user reads and then pastes elsewhere (a prompt's body), made to show what it holds:
// every invisible direction control in it is replaced by its code between angle brackets
// ("⟨U+202E⟩") instead of being applied, so no part of it shows in another order than the one it
// is pasted in. These are the embeddings and overrides U+202A to U+202E, the isolates U+2066 to
// U+2069, and the marks U+200E LEFT-TO-RIGHT, U+200F RIGHT-TO-LEFT and U+061C ARABIC LETTER MARK:
// a mark is a strong letter no one sees, so it too turns the punctuation and numbers beside it,
// or a whole line when it comes first, around. For display only; copying takes the text itself.
QString directionControlsShown(const QString &text);
// The code one of those characters is shown as ("⟨U+202E⟩"); none for any other character.
std::optional<QString> directionControlCode(QChar c);

// A time in whole minutes and seconds, "M:SS" (no leading zeros on the minutes): the seconds are
// truncated toward zero, so 59.99 gives "0:59" and 3725 gives "62:05". Negative times and NaN give
// "0:00"; times beyond what 64-bit whole seconds hold are clamped to that range.
QString minutesSeconds(double seconds);

} // namespace Text
