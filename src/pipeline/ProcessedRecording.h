#pragma once

#include "pipeline/ExtractedFrame.h"
#include "platform/MediaTime.h"

#include <QList>
#include <QString>

// What the recording processor made of one movie. The working directory, with everything in
// it, belongs to whoever holds this value.
struct ProcessedRecording
{
    QString audioURL;             // absolute path of "audio.m4a" in the working directory
    QList<ExtractedFrame> frames; // never empty, in time order
    MediaTime duration;           // the movie's duration as loaded from it
    QString workingDirectory;     // absolute path

    bool operator==(const ProcessedRecording &) const = default;
};
