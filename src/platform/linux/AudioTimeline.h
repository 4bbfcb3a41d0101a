#pragma once

#include <cstdint>
#include <optional>

// The media-clock times of a live audio stream's buffers. Samples are counted from one start
// estimate, the earliest any buffer has given (a buffer read late only looks later), so the stamps
// carry none of the jitter of arrival and latency reports. Samples that never came (a hung or
// suspended source, an overrun) are counted too, as soon as a buffer shows that it was taken
// clearly later than the count says: every later sample then keeps its time, and the hole in the
// stamps is where silence belongs.
class AudioTimeline
{
public:
    // How far a buffer may seem to lag the count before samples count as lost: well above the
    // jitter of a sound server's latency reports (tens of ms), and below the lead of sound over
    // picture that a viewer notices.
    static constexpr int64_t toleranceNs = 100'000'000;

    struct Placement
    {
        int64_t ptsNs = 0;      // the media-clock time of the buffer's first sample
        int64_t lostFrames = 0; // samples missing just before it
    };

    explicit AudioTimeline(int sampleRate) : m_sampleRate(sampleRate) {}

    // Places the next buffer of `frames` samples, which arrived at `arrivalNs` on the media clock;
    // its first sample was taken `latencyNs` before that. A buffer of unknown latency says nothing
    // of lost samples (only the very first one, which has nothing better, starts the count at its
    // arrival).
    Placement place(int64_t arrivalNs, std::optional<int64_t> latencyNs, int frames);

private:
    double countedNs() const;

    int m_sampleRate;
    bool m_started = false;
    double m_startNs = 0;  // the start estimate
    int64_t m_counted = 0; // samples since the start, lost ones included
};
