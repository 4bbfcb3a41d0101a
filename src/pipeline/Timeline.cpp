#include "pipeline/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

QList<TimelineItem> buildTimeline(const QList<TimelineItem::Frame> &frames, const QList<TranscriptSegment> &segments)
{
    QList<TimelineItem> items;
    items.reserve(frames.size() + segments.size());
    for (const TimelineItem::Frame &frame : frames)
        items.append(TimelineItem{frame});
    for (const TranscriptSegment &segment : segments)
        items.append(TimelineItem{TimelineItem::Speech{segment.start, segment.end, segment.text}});
    std::stable_sort(items.begin(), items.end(), timelineOrder);
    return items;
}

bool timelineOrder(const TimelineItem &a, const TimelineItem &b)
{
    const double ka = a.sortKey();
    const double kb = b.sortKey();
    if (ka != kb)
        return ka < kb;
    return a.isFrame() && !b.isFrame();
}

QString formatTimestamp(double seconds)
{
    const double t = seconds >= 0 ? seconds : 0; // NaN compares false and gives 0 as well
    // 2^63 as a double; anything at or above it does not fit a signed 64-bit count.
    constexpr double limit = 9223372036854775808.0;
    const std::int64_t whole = t >= limit ? std::numeric_limits<std::int64_t>::max() : std::int64_t(std::trunc(t));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}
