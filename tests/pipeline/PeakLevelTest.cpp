/*
 * Checks peakLevel, which returns the largest absolute sample across all channels of a buffer.
 * Float samples are used as they are and capped at 1. Signed 16-bit samples are divided by 32767,
 * so -32768 gives 32768/32767, slightly above 1, and -16384 gives about 0.50002. Any other
 * encoding, a missing format, and empty or null data all give 0.
 */
#include "pipeline/PeakLevel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Copies the vector's storage byte for byte in host byte order, so each case holds samples exactly
// as a native buffer would.
template <typename T> QByteArray bytesOf(std::vector<T> samples)
{
    return QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * sizeof(T)));
}

AudioBuffer buffer(std::optional<AudioFormat> format, QByteArray data)
{
    AudioBuffer b;
    b.format = format;
    b.data = std::move(data);
    return b;
}
} // namespace

TEST(PeakLevel, MeasuresFloatAndSigned16BitSamplesAndNothingElse)
{
    const auto float32 = AudioFormat::float32(2, 48000);
    const auto int16 = AudioFormat::int16(1, 44100);
    AudioFormat int24{AudioFormat::Encoding::linearPcm, false, true, 24, 1, 44100};
    AudioFormat aac{AudioFormat::Encoding::compressed, false, false, 0, 1, 44100};
    struct Case
    {
        const char *name;
        AudioBuffer input;
        float expected;
    };
    // Seven bytes of float data hold one whole sample; the three trailing bytes are ignored
    // instead of being read as a partial sample.
    const std::vector<Case> cases = {
        {"float, both channels count", buffer(float32, bytesOf<float>({0.5f, -0.9f, 0.2f})), 0.9f},
        {"float is capped at 1", buffer(float32, bytesOf<float>({1.5f})), 1.0f},
        {"16-bit", buffer(int16, bytesOf<int16_t>({-16384, 100})), float(16384 / 32767.0)},
        {"16-bit minimum", buffer(int16, bytesOf<int16_t>({-32768})), float(32768 / 32767.0)},
        {"a trailing partial sample is not read", buffer(float32, bytesOf<float>({0.25f}) + QByteArray(3, '\x7f')), 0.25f},
        {"24-bit", buffer(int24, QByteArray(9, '\x7f')), 0.0f},
        {"compressed", buffer(aac, QByteArray(16, '\x7f')), 0.0f},
        {"no format", buffer(std::nullopt, bytesOf<float>({0.5f})), 0.0f},
        {"no data", buffer(float32, QByteArray()), 0.0f},
        {"empty data", buffer(float32, QByteArray("")), 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(peakLevel(c.input), c.expected);
    }
}
