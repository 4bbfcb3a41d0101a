/*
 * Reads a timeline item's sort key and bracketed label from whichever alternative its variant
 * holds.
 */
#include "pipeline/TimelineItem.h"

#include "pipeline/Timeline.h"

double TimelineItem::sortKey() const
{
    if (const auto *frame = std::get_if<Frame>(&value))
        return frame->timestamp;
    // An item that is not a frame holds Speech, the variant's only other alternative.
    return std::get<Speech>(value).start;
}

QString TimelineItem::label() const
{
    if (const auto *frame = std::get_if<Frame>(&value))
        return QLatin1Char('[') + formatTimestamp(frame->timestamp) + QLatin1Char(']');
    const auto &speech = std::get<Speech>(value);
    return QLatin1Char('[') + formatTimestamp(speech.start) + QChar(0x2013) + formatTimestamp(speech.end)
        + QLatin1Char(']');
}
