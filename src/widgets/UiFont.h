#pragma once

#include <QFont>

// Fonts of the status windows. Sizes are logical pixels (what the designs call points).
namespace UiFont {
QFont system(int pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospaced(int pixelSize, QFont::Weight weight = QFont::Normal);
} // namespace UiFont
