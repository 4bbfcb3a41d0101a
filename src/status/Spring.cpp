/*
 * Evaluates the closed-form step response of a damped spring that starts at rest at 0. valueAt
 * gives the position, and settlingSeconds gives the time the decay envelope needs to fall to
 * 0.001. From then on valueAt returns exactly 1.
 */
#include "status/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr qreal kSettledWithin = 0.001;
}

qreal Spring::valueAt(qreal seconds) const
{
    if (response <= 0 || seconds >= settlingSeconds())
        return 1.0;
    const qreal t = std::max<qreal>(0.0, seconds);
    const qreal omega = 2 * std::numbers::pi / response;
    // Damping above critical is treated as critical, so the curve never goes slower than the
    // critical one.
    const qreal zeta = std::min<qreal>(dampingFraction, 1.0);
    const qreal decay = std::exp(-zeta * omega * t);
    if (zeta >= 1.0)
        return 1.0 - decay * (1.0 + omega * t);
    const qreal omegaD = omega * std::sqrt(1.0 - zeta * zeta);
    return 1.0 - decay * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
}

qreal Spring::settlingSeconds() const
{
    if (response <= 0)
        return 0;
    const qreal omega = 2 * std::numbers::pi / response;
    // The lower clamp of 0.05 keeps a barely damped spring from settling at near infinity. For
    // example, response 0.5 and damping 1 give ln(1000) / (2π·2) ≈ 0.55 s.
    const qreal zeta = std::clamp<qreal>(dampingFraction, 0.05, 1.0);
    return -std::log(kSettledWithin) / (zeta * omega);
}

qreal Spring::overshoot() const
{
    if (dampingFraction >= 1.0 || dampingFraction <= 0.0)
        return dampingFraction >= 1.0 ? 0.0 : 1.0;
    // The first peak of an under-damped spring released at rest.
    return std::exp(-dampingFraction * std::numbers::pi / std::sqrt(1.0 - dampingFraction * dampingFraction));
}
