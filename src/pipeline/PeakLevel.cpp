/*
 * Returns the largest magnitude found among every sample of the buffer, whatever its channel, for
 * the two linear PCM layouts it reads. Null data, a missing format, another encoding or an empty
 * buffer all give 0.
 */
#include "pipeline/PeakLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float peakLevel(const AudioBuffer &buffer)
{
    if (buffer.data.isNull() || !buffer.format || buffer.format->encoding != AudioFormat::Encoding::linearPcm)
        return 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(buffer.data.constData());
    const qsizetype length = buffer.data.size();
    if (length <= 0)
        return 0;
    const AudioFormat &format = *buffer.format;

    if (format.bitsPerChannel == 32 && format.isFloat) {
        float peak = 0;
        // A trailing partial sample is skipped: 6 bytes read one float and ignore 2. A NaN sample
        // never raises peak, because std::max keeps the first argument when the comparison is
        // false.
        for (qsizetype i = 0; i + 4 <= length; i += 4) {
            float sample;
            std::memcpy(&sample, bytes + i, 4); // the bytes need not be aligned
            peak = std::max(peak, std::fabs(sample));
        }
        // Float samples can exceed 1, so the result is capped there.
        return std::min(peak, 1.0f);
    }
    if (format.bitsPerChannel == 16 && format.isSignedInteger) {
        int peak = 0;
        for (qsizetype i = 0; i + 2 <= length; i += 2) {
            int16_t sample;
            std::memcpy(&sample, bytes + i, 2);
            peak = std::max(peak, std::abs(int(sample))); // |-32768| = 32768 as an int
        }
        // Example: a peak of 16384 gives about 0.50002.
        return float(peak / 32767.0);
    }
    return 0;
}
