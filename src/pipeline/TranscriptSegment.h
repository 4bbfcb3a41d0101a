#pragma once

#include <QString>

// One timed segment of a transcript; times in seconds from the start of the recording, as the
// service sent them.
struct TranscriptSegment
{
    double start = 0;
    double end = 0;
    QString text; // trimmed of white space and newlines at both ends

    bool operator==(const TranscriptSegment &) const = default;
};
