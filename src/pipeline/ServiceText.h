#pragma once

#include <QString>

// Text rules the service client and services apply to keys and transcript text.
namespace ServiceText {

// Removes, from both ends, the Unicode space separators, the tab, the line and paragraph
// separators, U+000A to U+000D and U+0085.
QString trimmedWhitespaceAndNewlines(const QString &text);

// True when the text holds a control character or a line or paragraph separator: such a text
// could end or split an HTTP header line, so it is never put into one.
bool hasControlCharacters(const QString &text);

} // namespace ServiceText
