/*
 * Draws the tray icon's pictures from an SVG logo. renderLogo rasterises the logo into a
 * transparent square at the device pixel ratio, fillOpaquePixels recolours only its drawn pixels,
 * and makeIconImage, trayImage and tintedLogo combine the two. templateTint and panelBackground
 * choose the idle logo's colour from the tray's foreground or from the panel sampled behind the
 * icon. The resources are initialised once, on the first render.
 */
#include "widgets/MenuBarIconView.h"

#include "widgets/Palette.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// The resources live in a static library: pull them in explicitly.
static void initResources() { Q_INIT_RESOURCE(resources); }

namespace MenuBarIconView {
namespace {
QImage blank(qreal logicalSize, qreal devicePixelRatio)
{
    // Rounded up so a fractional ratio never crops the square: 18 at 1.25 is 22.5, so 23 pixels.
    const int pixels = static_cast<int>(std::ceil(logicalSize * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    // A new QImage's pixel data is uninitialised, so it is cleared to transparent before anything
    // is drawn.
    image.fill(Qt::transparent);
    return image;
}

// The logo scaled into a square of `logicalSize`, in its own colours; null when missing.
QImage renderLogo(qreal logicalSize, qreal devicePixelRatio, const QString &logoPath)
{
    // The comma expression runs initResources exactly once, on the first call; the initialisation
    // of a function-local static is thread-safe.
    static const bool resourcesReady = (initResources(), true);
    Q_UNUSED(resourcesReady);
    // Both a missing file and an invalid SVG give a null image, which every caller tests with
    // isNull.
    if (!QFile::exists(logoPath))
        return {};
    QSvgRenderer renderer(logoPath);
    if (!renderer.isValid())
        return {};
    QImage image = blank(logicalSize, devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, logicalSize, logicalSize));
    return image;
}

void fillOpaquePixels(QImage &image, const QColor &color)
{
    QPainter painter(&image);
    // Source-atop keeps each pixel's alpha and replaces only its colour, so transparent areas stay
    // transparent and antialiased edges keep their softness.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
}
} // namespace

IconImage makeIconImage(bool isRecording, qreal devicePixelRatio, const QString &logoPath)
{
    QImage logo = renderLogo(kLogoSize, devicePixelRatio, logoPath);
    if (logo.isNull())
        return {};
    // Recording red is final; the idle logo stays in its own colours and is marked as a template
    // for the caller to tint.
    if (isRecording)
        fillOpaquePixels(logo, Palette::recordingRed());
    return {logo, !isRecording};
}

QImage trayImage(bool isRecording, qreal dotOpacity, const QColor &templateTint, qreal devicePixelRatio, const QString &logoPath)
{
    QImage canvas = blank(kCanvasSize, devicePixelRatio);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF logoOrigin(1, 1);

    IconImage logo = makeIconImage(isRecording, devicePixelRatio, logoPath);
    if (!logo.image.isNull()) {
        // The template is tinted here because makeIconImage leaves it uncoloured.
        if (logo.isTemplate)
            fillOpaquePixels(logo.image, templateTint);
        painter.drawImage(logoOrigin, logo.image);
    }

    if (isRecording) {
        const QPointF corner = logoOrigin + QPointF(kLogoSize, kLogoSize);
        // With the logo at (1, 1) the corner is (19, 19), so the dot spans x 17 to 22 and y 16 to
        // 21 and fits the 22 px canvas.
        const QRectF dot(corner.x() - kDotDiameter + kDotOffsetX, corner.y() - kDotDiameter + kDotOffsetY, kDotDiameter, kDotDiameter);
        painter.setOpacity(dotOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::recordingRed());
        painter.drawEllipse(dot);
        // The border is not part of the pulse: a black ring of 1 px inside the circle's edge.
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1.0));
        // The ellipse is inset by half the pen width so the 1 px stroke lies wholly inside the
        // dot.
        painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    return canvas;
}

QColor templateTint(const std::optional<QColor> &trayForeground, const std::optional<QColor> &panelBackground,
                    const QColor &fallback)
{
    if (trayForeground)
        return *trayForeground;
    if (!panelBackground)
        return fallback;
    // Relative luminance of sRGB; the contrast ratios with white and with black meet at about 0.18.
    const auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const qreal luminance = 0.2126 * linear(panelBackground->redF()) + 0.7152 * linear(panelBackground->greenF())
        + 0.0722 * linear(panelBackground->blueF());
    // These are WCAG-style contrast ratios against white (luminance 1) and black (luminance 0). A
    // panel with luminance 0.2 gives 1.05 / 0.25 = 4.2 against white and 0.25 / 0.05 = 5 against
    // black, so the logo turns black; a tie picks white.
    const qreal againstWhite = 1.05 / (luminance + 0.05);
    const qreal againstBlack = (luminance + 0.05) / 0.05;
    return againstWhite >= againstBlack ? QColor(Qt::white) : QColor(Qt::black);
}

std::optional<QColor> panelBackground(const QImage &iconArea)
{
    if (iconArea.isNull() || iconArea.width() < 1 || iconArea.height() < 1)
        return std::nullopt;
    const int right = iconArea.width() - 1;
    const int bottom = iconArea.height() - 1;
    qreal r = 0, g = 0, b = 0;
    // The four corner pixels are averaged channel by channel, each weighted by a quarter. Their
    // alpha is ignored, so the returned colour is opaque.
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)}) {
        const QColor c = iconArea.pixelColor(corner);
        r += c.redF() / 4;
        g += c.greenF() / 4;
        b += c.blueF() / 4;
    }
    return QColor::fromRgbF(float(r), float(g), float(b));
}

QImage tintedLogo(const QColor &color, qreal size, qreal devicePixelRatio, const QString &logoPath)
{
    QImage logo = renderLogo(size, devicePixelRatio, logoPath);
    // A null logo is returned as it is, untinted.
    if (!logo.isNull())
        fillOpaquePixels(logo, color);
    return logo;
}

} // namespace MenuBarIconView
