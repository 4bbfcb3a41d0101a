#include "platform/linux/AudioTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {
constexpr int rate = 44100;
constexpr int frames = 882; // 20 ms
constexpr int64_t t0 = 5'000'000'000;
constexpr int64_t ms = 1'000'000;
constexpr int64_t oneSample = 1'000'000'000 / rate + 1;

// One buffer as a stream tells of it: when its first sample really was taken, when it arrived,
// and the latency reported with it.
struct Delivery
{
    int64_t truthNs;
    int64_t arrivalNs;
    std::optional<int64_t> latencyNs;
};

// Buffer k of a source whose 20 ms take `scale` times that on the media clock, read `late` after
// they were taken with an exact latency report.
Delivery steady(int k, double scale = 1.0, int64_t late = 0)
{
    const int64_t truth = t0 + std::llround(k * 20.0 * ms * scale);
    return {truth, truth + late, late};
}

// Latency reports that are off by 0–57 ms, in no order, and now and then exact.
int64_t noise(int k) { return (k * 7919 % 58) * ms * (k % 5 != 0); }

// Buffer k of a source that gave nothing for `hangNs` before buffer `first`, its latency reports
// off by noise() or exact.
Delivery afterHang(int k, int first, int64_t hangNs, bool noisy)
{
    Delivery d = steady(k);
    if (noisy)
        d.arrivalNs += noise(k);
    if (k >= first) {
        d.truthNs += hangNs;
        d.arrivalNs += hangNs;
    }
    return d;
}

TEST(AudioTimeline, SamplesKeepTheirTimeAndOnlyLostOnesBecomeSilence)
{
    struct Case
    {
        const char *name;
        int buffers;
        std::function<Delivery(int)> delivery;
        double lostSeconds;          // in all, give or take the latency reports' error (or, for a
                                     // slow clock, the tolerance)
        std::optional<int> lostOnly; // the one buffer that all the lost samples come before
    };
    const Case cases[] = {
        {"steady", 500, [](int k) { return steady(k); }, 0, std::nullopt},
        {"latency reports off by tens of ms", 3000, [](int k) { return afterHang(k, 0, 0, true); }, 0, std::nullopt},
        {"read 3 s late with the latency to say so", 400, [](int k) { return steady(k, 1.0, k > 100 && k < 250 ? 3000 * ms : 10 * ms); },
         0, std::nullopt},
        {"a 20 s hang", 300, [](int k) { return afterHang(k, 101, 20'000 * ms, true); }, 20, 101},
        {"a hang right after the first buffer", 100, [](int k) { return afterHang(k, 1, 3000 * ms, false); }, 3, 1},
        {"a hang before the last buffer", 100, [](int k) { return afterHang(k, 99, 1500 * ms, false); }, 1.5, 99},
        {"a hang shorter than the tolerance", 100, [](int k) { return afterHang(k, 51, 60 * ms, false); }, 0, std::nullopt},
        {"a source clock 0.05 % fast for a minute", 3000, [](int k) { return steady(k, 0.9995); }, 0, std::nullopt},
        {"a source clock 0.05 % slow for a minute", 3000, [](int k) { return steady(k, 1.0005); }, 0, std::nullopt},
        // 3 s behind after ten minutes: followed in steps, never further behind than the tolerance.
        {"a source clock 0.5 % slow for ten minutes", 30000, [](int k) { return steady(k, 1.005); }, 3.0, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AudioTimeline timeline(rate);
        int64_t lost = 0;
        for (int k = 0; k < c.buffers; ++k) {
            const Delivery d = c.delivery(k);
            const AudioTimeline::Placement placed = timeline.place(d.arrivalNs, d.latencyNs, frames);
            const int64_t seen = d.arrivalNs - *d.latencyNs;
            // Never later than the stream says, never earlier by more than the tolerance.
            ASSERT_LE(placed.ptsNs, seen + oneSample) << "buffer " << k;
            ASSERT_LE(seen - placed.ptsNs, AudioTimeline::toleranceNs + oneSample) << "buffer " << k;
            ASSERT_GE(placed.lostFrames, 0);
            if (c.lostOnly && k != *c.lostOnly) {
                ASSERT_EQ(placed.lostFrames, 0) << "buffer " << k;
            }
            lost += placed.lostFrames;
        }
        EXPECT_NEAR(double(lost) / rate, c.lostSeconds, c.lostOnly ? 0.06 : 0.1);
    }
}

TEST(AudioTimeline, AHangIsPlacedExactlyAndTheSamplesAfterItFollowOnWithoutJitter)
{
    AudioTimeline timeline(rate);
    for (int k = 0; k < 50; ++k)
        ASSERT_EQ(timeline.place(t0 + k * 20 * ms + noise(k), 0, frames).ptsNs, t0 + k * 20 * ms) << k;
    const int64_t back = t0 + 50 * 20 * ms + 20'000 * ms;
    const AudioTimeline::Placement first = timeline.place(back, 0, frames);
    EXPECT_EQ(first.ptsNs, back);
    EXPECT_EQ(first.lostFrames, 20 * rate);
    // Later buffers read late are stamped by the count.
    EXPECT_EQ(timeline.place(back + 20 * ms + 40 * ms, 0, frames).ptsNs, back + 20 * ms);
    EXPECT_EQ(timeline.place(back + 40 * ms + 5 * ms, 0, frames).ptsNs, back + 40 * ms);
}

TEST(AudioTimeline, ABufferOfUnknownLatencyTellsNothingOfLostSamples)
{
    AudioTimeline timeline(rate);
    // The first one, with nothing better, starts the count at its arrival.
    EXPECT_EQ(timeline.place(t0, std::nullopt, frames).ptsNs, t0);
    EXPECT_EQ(timeline.place(t0 + 20 * ms, 0, frames).ptsNs, t0 + 20 * ms);
    // Read 2 s late with no latency known: it may have waited in the server, so it is counted on.
    const AudioTimeline::Placement unknown = timeline.place(t0 + 2040 * ms, std::nullopt, frames);
    EXPECT_EQ(unknown.lostFrames, 0);
    EXPECT_EQ(unknown.ptsNs, t0 + 40 * ms);
    // The next that knows its latency shows the samples in between were lost.
    const AudioTimeline::Placement known = timeline.place(t0 + 2080 * ms, 10 * ms, frames);
    EXPECT_EQ(known.ptsNs, t0 + 2070 * ms);
    EXPECT_EQ(known.lostFrames, std::llround(2.01 * rate));
}
} // namespace
