#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "pipeline/ExtractedFrame.h"
#include "platform/MediaTime.h"

#include <QByteArray>
#include <QList>
#include <QString>

// "manifest.json" of a working directory: the audio file, the duration and the frames. Its
// bytes are fixed: pretty-printed with two-space indents and " : " between key and value, keys
// sorted, numbers in their shortest exact form (2.0 as "2"), no final newline.
struct RecordingManifest
{
    struct FrameEntry
    {
        QString filename;
        int index = 0;
        double timestampSeconds = 0;
    };

    QString audioFilename;
    double durationSeconds = 0;
    QList<FrameEntry> frames;

    static RecordingManifest make(const QString &audioPath, const QList<ExtractedFrame> &frames, MediaTime duration);

    // Fails for a number JSON cannot hold (not finite).
    Result<QByteArray, Error> encode() const;

    // A number as JSON text: shortest form that reads back exactly; decimal notation from 1e-4
    // up to 2^53, else exponent notation ("1e-05").
    static QByteArray number(double value);
};
