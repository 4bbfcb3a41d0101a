#pragma once

#include <QStringList>

class QLabel;
class QWidget;

// The lines a word-wrapped text shows: a label's as the label lays them out in its contents rect,
// and the lines of the wrapping titles (ElidedText).
namespace WrappedLines {
QStringList of(const QLabel &label);
// "<text> | <line>" for every line of a visible wrapped label or title under `root` that holds
// one short word (up to 8 letters) below another line; empty when there is none.
QStringList loneWords(const QWidget &root);
// The texts of the visible word-wrapped labels under `root` whose lines are not kept balanced.
QStringList unbalanced(const QWidget &root);
// "<name> \"<text>\": <given> of <needed> px at <width>" for every visible text label (QLabel)
// and wrapping title (ElidedText) under `root` whose height is less than its text needs at the
// width it has: lines cut off at the top and bottom. Empty when every one has its height.
QStringList cutOff(const QWidget &root);
} // namespace WrappedLines
