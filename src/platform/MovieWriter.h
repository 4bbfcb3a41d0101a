#pragma once

#include "common/Error.h"
#include "platform/AudioBuffer.h"
#include "platform/VideoFrame.h"

#include <QString>

#include <cstdint>
#include <optional>

// Writes one QuickTime movie with an H.264 video track and an AAC audio track. After
// startWriting() every call comes from one thread at a time (the session's writer queue).
class MovieWriter
{
public:
    enum class Status { unknown, writing, completed, failed };
    enum class Track { video, audio };

    struct VideoSettings
    {
        int width = 0;
        int height = 0;
    };
    struct AudioSettings
    {
        uint32_t formatId = 0x61616320; // 'aac '
        int channels = 1;
        int sampleRate = 44100;
        int bitRate = 64000;
    };

    virtual ~MovieWriter() = default;

    // Each returns false when the track cannot be added; error() then tells why, when known.
    virtual bool addVideoInput(const VideoSettings &settings) = 0;
    virtual bool addAudioInput(const AudioSettings &settings) = 0;
    // Opens the file for writing; false (and error()) when it cannot.
    virtual bool startWriting() = 0;
    // Begins the movie's time line at this media-clock time: earlier samples are not written.
    virtual void startSession(int64_t ptsNs) = 0;
    virtual bool isReadyForMoreMediaData(Track track) const = 0;
    virtual void appendVideo(const VideoFrame &frame) = 0;
    virtual void appendAudio(const AudioBuffer &buffer) = 0;
    virtual void markAsFinished(Track track) = 0;
    // Flushes the encoders and closes the file. Blocking; status() afterwards is completed or failed.
    virtual void finishWriting() = 0;

    virtual Status status() const = 0;
    virtual std::optional<Error> error() const = 0;
};
