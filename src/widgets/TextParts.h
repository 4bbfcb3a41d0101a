#pragma once

#include <QString>

// Cuts a long text into parts to lay out one at a time (laying out takes time and memory in
// proportion to the text, and a line with no space to wrap at far more). A part holds at most
// `length` characters and ends after its last line feed when it has one; a part without a line
// feed is cut inside its line, never between the two halves of a surrogate pair nor between the CR
// and the LF of a line end.
namespace TextParts {

// The end (one past the last character) of the part of `text` that starts at `begin`.
qsizetype end(const QString &text, qsizetype begin, qsizetype length);

// Whether the part starting at `begin` goes on with a line the previous part cut; it is then shown
// on a line of its own.
bool continuesALine(const QString &text, qsizetype begin);

} // namespace TextParts
