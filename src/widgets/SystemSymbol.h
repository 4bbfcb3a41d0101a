#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The small symbols of the status windows, drawn as vector shapes. A symbol is sized like a glyph:
// `pointSize` is the font size it sits next to, `weight` thickens its strokes.
class SystemSymbol
{
public:
    enum class Name {
        xmark,
        stopFill,
        arrowClockwise,
        exclamationmarkTriangleFill,
        checkmarkCircleFill,
        exclamationmarkCircleFill,
        docOnDoc,
        checkmark,
        chevronDown,
        chevronUp,
        chevronRight,
        docText,
        arrowRight,
        keyFill,
        gearshapeFill,
        eyeFill,
        eyeSlashFill,
        lockFill,
        chevronLeft,
        eye,
        eyeSlash,
        questionmark,
        tray,
        trash,
        arrowDownCircle,
    };

    static QSizeF size(Name name, qreal pointSize);
    // Draws the symbol centred in `box`, at the size `size(name, pointSize)`.
    static void paint(QPainter &painter, Name name, const QRectF &box, qreal pointSize, QFont::Weight weight, const QColor &color);
};
