#pragma once

#include <QtGlobal>

#include <cmath>

// A point or span of media time as a rational number of seconds (value / timescale), the way
// movie files count time. Keeping the rational form keeps a frame's time exact.
struct MediaTime
{
    qint64 value = 0;
    qint32 timescale = 1;

    double seconds() const { return timescale > 0 ? double(value) / double(timescale) : std::nan(""); }

    // The nearest time at the given timescale (2.0 s at 600 is 1200/600).
    static MediaTime fromSeconds(double seconds, qint32 preferredTimescale)
    {
        return {qint64(std::llround(seconds * preferredTimescale)), preferredTimescale};
    }

    bool operator==(const MediaTime &) const = default;
};
