#pragma once

#include <QtGlobal>

// A critically or under-damped spring as the designs give it: `response` is the period of the
// undamped oscillation in seconds, `dampingFraction` the share of critical damping. It moves a
// value from 0 to 1 (overshooting a little when under-damped) starting at rest.
struct Spring
{
    qreal response = 0;
    qreal dampingFraction = 0;

    // The spring's position `seconds` after it was released.
    qreal valueAt(qreal seconds) const;
    // How far past its target it swings at the most, as a share of the distance (0 when it does not).
    qreal overshoot() const;
    // When it is within 0.1 % of its target for good.
    qreal settlingSeconds() const;

    bool operator==(const Spring &) const = default;
};
