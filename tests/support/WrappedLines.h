#pragma once

#include <QStringList>

class QLabel;
class QWidget;

// The lines a word-wrapped label shows, laid out as the label lays them out in its contents rect.
namespace WrappedLines {
QStringList of(const QLabel &label);
// "<text> | <line>" for every line of a visible wrapped label under `root` that holds one short
// word (up to 8 letters) below another line; empty when there is none.
QStringList loneWords(const QWidget &root);
} // namespace WrappedLines
