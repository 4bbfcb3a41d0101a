#include "app/RunCost.h"
#include "support/LogLineRecorder.h"

#include <gtest/gtest.h>

TEST(RunCostTest, LogsAudioGenerationAndTotal)
{
    struct Case
    {
        MediaTime duration;
        qint64 in;
        qint64 out;
        QStringList lines;
    };
    const Case cases[] = {
        {{54000, 600}, 1000, 500,
         {QStringLiteral("cost info: whisper-1: audio=90.0s → $0.0090"),
          QStringLiteral("cost info: gpt-4o: in=1000 out=500 → $0.0075"), QStringLiteral("cost info: total: $0.0165")}},
        {{0, 600}, 0, 0,
         {QStringLiteral("cost info: whisper-1: audio=0.0s → $0.0000"),
          QStringLiteral("cost info: gpt-4o: in=0 out=0 → $0.0000"), QStringLiteral("cost info: total: $0.0000")}},
        // A duration that is not a finite number (no timescale) costs nothing for the audio.
        {{1, 0}, 2'000'000, 1'000'000,
         {QStringLiteral("cost info: whisper-1: audio=nans → $0.0000"),
          QStringLiteral("cost info: gpt-4o: in=2000000 out=1000000 → $15.0000"),
          QStringLiteral("cost info: total: $15.0000")}},
        {{-3, 1}, 0, 0,
         {QStringLiteral("cost info: whisper-1: audio=-3.0s → $0.0000"),
          QStringLiteral("cost info: gpt-4o: in=0 out=0 → $0.0000"), QStringLiteral("cost info: total: $0.0000")}},
    };
    for (const Case &c : cases) {
        LogLineRecorder logs;
        RunCost::log(c.duration, {c.in, c.out, QStringLiteral("gpt-4o")});
        EXPECT_EQ(logs.lines(), c.lines);
    }
}
