/*
 * Stamps each buffer at the start estimate plus its running sample count. Lost samples are added
 * to the count when a buffer was clearly taken later than the count says.
 */
#include "platform/linux/AudioTimeline.h"

#include <cmath>

double AudioTimeline::countedNs() const { return m_startNs + double(m_counted) * 1e9 / m_sampleRate; }

AudioTimeline::Placement AudioTimeline::place(int64_t arrivalNs, std::optional<int64_t> latencyNs, int frames)
{
    const double takenNs = double(arrivalNs - latencyNs.value_or(0));
    if (!m_started) {
        m_startNs = takenNs;
        m_started = true;
    }
    Placement placement;
    const double lag = latencyNs ? takenNs - countedNs() : 0.0;
    if (lag > double(toleranceNs)) {
        // At 48000 Hz, a lag of 150 ms counts 7200 lost frames, so this buffer is stamped where it
        // was taken.
        placement.lostFrames = std::llround(lag * m_sampleRate / 1e9);
        m_counted += placement.lostFrames;
    } else if (lag < 0) {
        m_startNs += lag; // an earlier, better start estimate
    }
    placement.ptsNs = std::llround(countedNs());
    m_counted += frames;
    return placement;
}
