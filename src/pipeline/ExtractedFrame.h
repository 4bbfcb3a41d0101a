#pragma once

#include "platform/MediaTime.h"

#include <QString>

// One written frame of a processed recording.
struct ExtractedFrame
{
    QString url;         // absolute path of the JPEG file in the working directory
    MediaTime timestamp; // the media time the decoded picture shows (not the requested time)
    int index = 0;       // 0-based position among the written frames, as in the file name

    bool operator==(const ExtractedFrame &) const = default;
};
