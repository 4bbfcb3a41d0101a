#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

// The tray icon's pictures: the product logo, turned recording red while a recording is active,
// with a small pulsing red dot at its lower right corner. Idle, the logo is a "template": a shape
// whose colour the tray decides (we tint it with the tint the caller passes).
namespace MenuBarIconView {

constexpr int kLogoSize = 18;   // the logo, in logical pixels
constexpr int kCanvasSize = 22; // the tray picture: the logo inset by 1 px plus room for the dot
constexpr qreal kDotDiameter = 5;
constexpr qreal kDotOffsetX = 3; // from the logo's bottom-right corner
constexpr qreal kDotOffsetY = 2;

// The image asset "MenuBarLogo" (also the panel header's logo).
inline const QString logoResource = QStringLiteral(":/lumko/MenuBarLogo.svg");

struct IconImage
{
    QImage image;            // null when the logo is missing
    bool isTemplate = false; // draw in the tray's own colour (idle)
};

// The logo, 18 × 18 logical pixels at `devicePixelRatio`; painted recording red (source-atop, so
// only the logo's own pixels turn red) when recording, a template otherwise. A missing logo gives
// a null image.
IconImage makeIconImage(bool isRecording, qreal devicePixelRatio = 1.0, const QString &logoPath = logoResource);

// The whole tray picture, 22 × 22 logical pixels: the logo at (1, 1) — a template tinted with
// `templateTint` — and, when recording, the red dot of 5 px with a 1 px black inner border at
// `dotOpacity`, moved 3 px right and 2 px down from the logo's bottom-right corner. A missing logo
// still shows the dot.
QImage trayImage(bool isRecording, qreal dotOpacity, const QColor &templateTint, qreal devicePixelRatio = 1.0,
                 const QString &logoPath = logoResource);

// The idle (template) logo's colour: the tray's own foreground where the tray sets one; else white
// or black, whichever contrasts more with the panel's background; else `fallback`.
QColor templateTint(const std::optional<QColor> &trayForeground, const std::optional<QColor> &panelBackground,
                    const QColor &fallback);

// The panel's colour behind the icon, from a picture of the icon's place on screen: the icon
// leaves its corners transparent, so they show the panel. None for an empty picture.
std::optional<QColor> panelBackground(const QImage &iconArea);

// The logo drawn in one colour into `size` logical pixels (the panel header's tile); null when
// the logo is missing.
QImage tintedLogo(const QColor &color, qreal size, qreal devicePixelRatio = 1.0, const QString &logoPath = logoResource);

} // namespace MenuBarIconView
