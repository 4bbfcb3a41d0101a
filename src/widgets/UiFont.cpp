/*
 * Builds the fonts from the application font or the system's fixed-width font, with a pixel size
 * rather than a point size, and the given weight.
 */
#include "widgets/UiFont.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace UiFont {

QFont system(int pixelSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QFont monospaced(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
} // namespace UiFont
