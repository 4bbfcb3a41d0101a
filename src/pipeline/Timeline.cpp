/*
 * Merges sampled frames and transcript segments into one time-ordered list. All frames are
 * appended, then all speech, and a stable sort with timelineOrder orders them. Ties not settled by
 * the frame-first rule therefore keep this append order.
 */
#include "pipeline/Timeline.h"

#include "common/Text.h"

#include <algorithm>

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
    // On equal keys only a frame placed before speech returns true. For example, a frame at 2.0
    // goes before speech starting at 2.0, while two frames at 2.0 compare false both ways.
    return a.isFrame() && !b.isFrame();
}

QString formatTimestamp(double seconds)
{
    return Text::minutesSeconds(seconds);
}
