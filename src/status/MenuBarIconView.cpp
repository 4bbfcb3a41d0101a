/*
 * Renders the SVG logo into transparent images at a device pixel ratio and recolours it: red while
 * recording, otherwise a given tint. trayImage puts the logo at (1, 1) on a larger canvas and,
 * while recording, adds a dot at its lower right corner with a steady black ring; tintedLogo gives
 * the logo alone in one colour.
 */
#include "status/MenuBarIconView.h"

#include "status/Palette.h"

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
    // Rounded up: a logical size of 13 at ratio 1.5 is 19.5, giving 20 pixels.
    const int pixels = static_cast<int>(std::ceil(logicalSize * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// The logo scaled into a square of `logicalSize`, in its own colours; null when missing.
QImage renderLogo(qreal logicalSize, qreal devicePixelRatio, const QString &logoPath)
{
    // The comma expression runs initResources once, the first time any logo is rendered.
    static const bool resourcesReady = (initResources(), true);
    Q_UNUSED(resourcesReady);
    // A missing file or an invalid SVG gives a null image, which each caller here checks before
    // drawing.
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
    // SourceAtop paints only where the image already has alpha and keeps that alpha, so the logo's
    // shape and antialiased edges stay while its colour is replaced.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), color);
}
} // namespace

IconImage makeIconImage(bool isRecording, qreal devicePixelRatio, const QString &logoPath)
{
    QImage logo = renderLogo(kLogoSize, devicePixelRatio, logoPath);
    if (logo.isNull())
        return {};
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
        if (logo.isTemplate)
            fillOpaquePixels(logo.image, templateTint);
        painter.drawImage(logoOrigin, logo.image);
    }

    if (isRecording) {
        const QPointF corner = logoOrigin + QPointF(kLogoSize, kLogoSize);
        const QRectF dot(corner.x() - kDotDiameter + kDotOffsetX, corner.y() - kDotDiameter + kDotOffsetY, kDotDiameter, kDotDiameter);
        // Only the fill follows dotOpacity, so the dot pulses.
        painter.setOpacity(dotOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::recordingRed());
        painter.drawEllipse(dot);
        // The border is not part of the pulse: a black ring of 1 px inside the circle's edge.
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 1.0));
        // The half-pixel inset centres the pen stroke on a path 0.5 inside the dot's edge.
        painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    return canvas;
}

QImage tintedLogo(const QColor &color, qreal size, qreal devicePixelRatio, const QString &logoPath)
{
    QImage logo = renderLogo(size, devicePixelRatio, logoPath);
    if (!logo.isNull())
        fillOpaquePixels(logo, color);
    return logo;
}

} // namespace MenuBarIconView
