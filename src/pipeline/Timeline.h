#pragma once

#include "pipeline/TimelineItem.h"
#include "pipeline/TranscriptSegment.h"

#include <QList>
#include <QString>

// The frames and the transcript merged into one list ordered by time: ascending time; at the same
// instant every frame before every speech item; equal keys otherwise keep their input order.
// The caller gives each frame's time in seconds (media time value over timescale) and its file.
QList<TimelineItem> buildTimeline(const QList<TimelineItem::Frame> &frames, const QList<TranscriptSegment> &segments);

// True when a goes before b (used with a stable sort).
bool timelineOrder(const TimelineItem &a, const TimelineItem &b);

// The time inside labels, "M:SS" as Text::minutesSeconds gives it ("2:05"; negative gives "0:00").
QString formatTimestamp(double seconds);
