#pragma once

#include "pipeline/TranscriptSegment.h"

#include <QList>
#include <QString>

// What a transcription answers: the timed segments in the service's order and the full text
// exactly as received (not trimmed).
struct Transcript
{
    QList<TranscriptSegment> segments;
    QString text;

    bool operator==(const Transcript &) const = default;
};
