#pragma once

#include <QString>

// Text rules the service client applies to keys (trimming is common/Text's).
namespace ServiceText {

// True when the text holds a control character or a line or paragraph separator: such a text
// could end or split an HTTP header line, so it is never put into one.
bool hasControlCharacters(const QString &text);

} // namespace ServiceText
