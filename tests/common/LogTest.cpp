/*
 * Checks that log calls reach both a test sink and the LogStore ring buffer, with private
 * arguments redacted, placeholders filled in a single pass, and stored entries filtered by level
 * and limited to the newest LogStore::capacity.
 */
#include "common/Log.h"
#include "common/LogStore.h"

#include <gtest/gtest.h>

namespace {
struct LogTest : ::testing::Test
{
    QStringList lines;
    // LogStore is one shared instance, so each test starts from an empty store and records each
    // line as category|text; TearDown removes the sink before the fixture's lines list is
    // destroyed.
    void SetUp() override
    {
        LogStore::instance().clearForTesting();
        LogStore::instance().setSinkForTesting(
            [this](LogLevel, const QString &category, const QString &text) { lines << category + QLatin1Char('|') + text; });
    }
    void TearDown() override { LogStore::instance().setSinkForTesting(nullptr); }
};
} // namespace

TEST_F(LogTest, PrivateValuesAreRedactedEverywhereOutsideTheProcess)
{
    // Log::priv shows its value as <private> in both the sink line and the stored entry, while
    // Log::pub(12) appears as 12.
    Log::capture().error("writer failed for %1 — %2 frames", Log::priv(QStringLiteral("/home/u/secret.mov")), Log::pub(12));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("capture|writer failed for <private> — 12 frames"));
    const auto entries = LogStore::instance().entries(QDateTime::currentDateTimeUtc().addSecs(-60), LogLevel::notice);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].text, QStringLiteral("writer failed for <private> — 12 frames"));
}

TEST_F(LogTest, ValuesThatLookLikePlaceholdersStayAsTheyAre)
{
    // The %2 brought in by the first value is not replaced again by the second argument.
    Log::state().notice("%1 then %2", Log::pub(QStringLiteral("%2")), Log::pub(QStringLiteral("b")));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("state|%2 then b"));
}

TEST_F(LogTest, RingBufferFiltersByLevelAndKeepsTheNewestLines)
{
    Log::history().info("info line");
    Log::history().notice("default line");
    Log::history().error("error line");
    auto entries = LogStore::instance().entries(QDateTime::currentDateTimeUtc().addSecs(-60), LogLevel::notice);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].text, QStringLiteral("default line"));
    EXPECT_EQ(entries[1].text, QStringLiteral("error line"));

    for (int i = 0; i < LogStore::capacity + 5; ++i)
        Log::history().notice("line %1", Log::pub(i));
    entries = LogStore::instance().entries(QDateTime::currentDateTimeUtc().addSecs(-60), LogLevel::notice);
    ASSERT_EQ(entries.size(), LogStore::capacity);
    EXPECT_EQ(entries.back().text, QStringLiteral("line %1").arg(LogStore::capacity + 4));
    EXPECT_EQ(entries.front().text, QStringLiteral("line 5"));
}
