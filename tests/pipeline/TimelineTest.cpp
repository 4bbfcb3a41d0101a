/*
 * Checks how timeline items are labelled and how buildTimeline merges captured frames and
 * transcript segments into one list. The list is ordered by start time, with a frame ahead of
 * speech at the same instant and input order kept among otherwise equal items. order() turns a
 * result into short "f:" and "s:" strings so a whole ordering can be compared at once.
 * timelineOrder is also checked directly as a strict comparison.
 */
#include "pipeline/Timeline.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
TimelineItem::Frame frame(double t, const char *path) { return {t, QString::fromLatin1(path)}; }
TranscriptSegment segment(double start, double end, const char *text) { return {start, end, QString::fromUtf8(text)}; }

// A compact picture of the order: "f:<path>" or "s:<text>".
QStringList order(const QList<TimelineItem> &items)
{
    QStringList names;
    for (const TimelineItem &item : items) {
        if (const auto *f = std::get_if<TimelineItem::Frame>(&item.value))
            names.append(QStringLiteral("f:") + f->imagePath);
        else
            names.append(QStringLiteral("s:") + std::get<TimelineItem::Speech>(item.value).text);
    }
    return names;
}
} // namespace

TEST(TimelineTest, LabelsFramesAndSpeechWithAnEnDash)
{
    EXPECT_EQ((TimelineItem{frame(2.0, "a.jpg")}).label(), QStringLiteral("[0:02]"));
    // Seconds are truncated, not rounded: an end of 4.9 s shows as 0:04.
    EXPECT_EQ((TimelineItem{TimelineItem::Speech{0, 4.9, {}}}).label(), QStringLiteral("[0:00\u20130:04]"));
    // An end before the start is shown as it is; a start before 0 shows 0:00.
    EXPECT_EQ((TimelineItem{TimelineItem::Speech{3.2, 1.1, {}}}).label(), QStringLiteral("[0:03\u20130:01]"));
    EXPECT_EQ((TimelineItem{TimelineItem::Speech{-0.4, 1.0, {}}}).label(), QStringLiteral("[0:00\u20130:01]"));
}

TEST(TimelineTest, EmptyInputsGiveAnEmptyTimeline)
{
    EXPECT_TRUE(buildTimeline({}, {}).isEmpty());
}

TEST(TimelineTest, OrdersByTimeWithFramesFirstAtTheSameInstantAndInputOrderOtherwise)
{
    // Trace: the segment at -0.5 comes first. At 0.0 the frame f0 precedes the empty segment. The
    // segment at 1.999 precedes the 2.0 group, where f2a and f2b keep their input order ahead of
    // both segments, which also keep theirs. The segment from 5.0 to 1.0 sorts by its start, so it
    // lands after f4 although it ends earlier.
    const QList<TimelineItem> items = buildTimeline(
        {frame(4.0, "f4"), frame(2.0, "f2a"), frame(0.0, "f0"), frame(2.0, "f2b")},
        {segment(2.0, 3.0, "at two"), segment(1.999, 2.5, "just before two"), segment(-0.5, 0.2, "before zero"),
         segment(2.0, 2.1, "also at two"), segment(5.0, 1.0, "ends early"), segment(0.0, 1.0, "")});
    EXPECT_EQ(order(items), (QStringList{
                                QStringLiteral("s:before zero"),
                                QStringLiteral("f:f0"),
                                QStringLiteral("s:"), // empty text still becomes an item
                                QStringLiteral("s:just before two"),
                                QStringLiteral("f:f2a"),
                                QStringLiteral("f:f2b"),
                                QStringLiteral("s:at two"),
                                QStringLiteral("s:also at two"),
                                QStringLiteral("f:f4"),
                                QStringLiteral("s:ends early"),
                            }));
    // Payloads pass through unchanged.
    EXPECT_EQ(items.at(9), (TimelineItem{TimelineItem::Speech{5.0, 1.0, QStringLiteral("ends early")}}));
}

TEST(TimelineTest, AFrameGoesBeforeSpeechAtTheSameInstantWhateverTheInputOrder)
{
    const TimelineItem f{frame(2.0, "f")};
    const TimelineItem s{TimelineItem::Speech{2.0, 3.0, {}}};
    // A strict less-than: it is false for an item against itself, and true here only for the frame
    // before the speech at an equal time.
    EXPECT_TRUE(timelineOrder(f, s));
    EXPECT_FALSE(timelineOrder(s, f));
    EXPECT_FALSE(timelineOrder(f, f));
    EXPECT_FALSE(timelineOrder(s, s));
}
