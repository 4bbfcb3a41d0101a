/*
 * Defines the app's fixed colours as function-local statics built on their first call, plus two
 * helpers that derive new colours: withOpacity scales the alpha and mix interpolates between two
 * colours.
 */
#include "widgets/Palette.h"

namespace Palette {
namespace {
QColor rgb(float r, float g, float b) { return QColor::fromRgbF(r, g, b, 1.0f); }
QColor whiteAt(float opacity) { return QColor::fromRgbF(1.0f, 1.0f, 1.0f, opacity); }
} // namespace

const QColor &white() { static const QColor c = rgb(1.0f, 1.0f, 1.0f); return c; }
const QColor &ink() { static const QColor c = rgb(0.07f, 0.07f, 0.09f); return c; }
const QColor &recordingRed() { static const QColor c = rgb(1.0f, 0.271f, 0.227f); return c; }
const QColor &amber() { static const QColor c = rgb(1.0f, 0.624f, 0.039f); return c; }
const QColor &green() { static const QColor c = rgb(0.188f, 0.82f, 0.345f); return c; }
// Copies recordingRed's value on first use, so the two colours are always equal.
const QColor &destructiveRed() { static const QColor c = recordingRed(); return c; }
const QColor &windowBackground() { static const QColor c = rgb(0.1f, 0.1f, 0.12f); return c; }
const QColor &raisedBackground() { static const QColor c = rgb(0.14f, 0.14f, 0.16f); return c; }
const QColor &surface() { static const QColor c = rgb(0.12f, 0.12f, 0.14f); return c; }
const QColor &textPrimary() { static const QColor c = whiteAt(0.95f); return c; }
const QColor &textSecondary() { static const QColor c = whiteAt(0.55f); return c; }
const QColor &textTertiary() { static const QColor c = whiteAt(0.35f); return c; }
const QColor &hairline() { static const QColor c = whiteAt(0.08f); return c; }
// The accent is given in 0–255 units and divided into the 0–1 range that fromRgbF takes.
const QColor &accent() { static const QColor c = rgb(24.0f / 255.0f, 104.0f / 255.0f, 191.0f / 255.0f); return c; }

QColor withOpacity(const QColor &color, qreal opacity)
{
    QColor c = color;
    // The alpha is multiplied rather than replaced, so a colour already at alpha 0.5 taken at 0.5
    // ends at 0.25.
    c.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return c;
}

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    // A t outside 0 to 1 returns an endpoint unchanged rather than extrapolating past it.
    if (t <= 0.0)
        return from;
    if (t >= 1.0)
        return to;
    // Each channel, alpha included, is interpolated in straight RGB: at t = 0.25, a red channel
    // going from 0 to 1 gives 0.25.
    const auto lerp = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()), lerp(from.blueF(), to.blueF()),
                            lerp(from.alphaF(), to.alphaF()));
}
} // namespace Palette
