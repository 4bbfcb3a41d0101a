#pragma once

#include <QString>

#include <variant>

// One entry of the story told to the model: a sampled frame or a stretch of speech.
struct TimelineItem
{
    struct Frame
    {
        double timestamp = 0; // seconds from the start of the recording
        QString imagePath;    // the JPEG file in the recording's working directory

        bool operator==(const Frame &) const = default;
    };
    struct Speech
    {
        double start = 0; // seconds
        double end = 0;   // seconds; plays no part in the order
        QString text;     // exactly as the transcript gives it

        bool operator==(const Speech &) const = default;
    };

    std::variant<Frame, Speech> value;

    bool isFrame() const { return std::holds_alternative<Frame>(value); }
    // A frame's timestamp, a speech item's start.
    double sortKey() const;
    // "[0:02]" for a frame, "[0:00–0:04]" (en dash) for speech.
    QString label() const;

    bool operator==(const TimelineItem &) const = default;
};
