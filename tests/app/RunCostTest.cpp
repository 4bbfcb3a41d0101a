/*
 * Checks the three log lines RunCost::log writes for one run: the transcription charge by audio
 * duration, the model charge by input and output token counts, and their sum. Each amount is
 * printed to four decimals.
 */
#include "app/RunCost.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

#include <limits>

TEST(RunCostTest, LogsAudioGenerationAndTotal)
{
    struct Case
    {
        double seconds;
        qint64 in;
        qint64 out;
        QStringList lines;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the first row, 90 seconds costs $0.0090, and 0.0090 + 0.0075 gives the $0.0165 total. A
    // negative duration, like NaN, prices the audio at zero, but the line still prints the value
    // it was given.
    const Case cases[] = {
        {90, 1000, 500,
         {QStringLiteral("cost info: whisper-1: audio=90.0s → $0.0090"),
          QStringLiteral("cost info: gpt-4o: in=1000 out=500 → $0.0075"), QStringLiteral("cost info: total: $0.0165")}},
        {0, 0, 0,
         {QStringLiteral("cost info: whisper-1: audio=0.0s → $0.0000"),
          QStringLiteral("cost info: gpt-4o: in=0 out=0 → $0.0000"), QStringLiteral("cost info: total: $0.0000")}},
        // A duration that is not a finite number costs nothing for the audio.
        {nan, 2'000'000, 1'000'000,
         {QStringLiteral("cost info: whisper-1: audio=nans → $0.0000"),
          QStringLiteral("cost info: gpt-4o: in=2000000 out=1000000 → $15.0000"),
          QStringLiteral("cost info: total: $15.0000")}},
        {-3, 0, 0,
         {QStringLiteral("cost info: whisper-1: audio=-3.0s → $0.0000"),
          QStringLiteral("cost info: gpt-4o: in=0 out=0 → $0.0000"), QStringLiteral("cost info: total: $0.0000")}},
    };
    for (const Case &c : cases) {
        LogLineRecorder logs;
        RunCost::log(c.seconds, c.in, c.out, QStringLiteral("gpt-4o"));
        EXPECT_EQ(logs.lines(), c.lines);
    }
}
