#pragma once

#include "platform/FrameGenerator.h"
#include "platform/linux/FfmpegSupport.h"

#include <QString>

#include <optional>
#include <vector>

// Pictures of a movie's video at requested times. Where one of the two frames around a time (the
// last at or before it, the first at or after it) is a keyframe within the tolerance, only that
// keyframe is decoded (cheap: recordings of this system carry one every two seconds). Otherwise
// it decodes forward from the keyframe before the time (or from where the previous request left
// off) and takes the frame nearest the time, so movies from any recorder give the right frames.
class FfmpegFrameGenerator : public FrameGenerator
{
public:
    FfmpegFrameGenerator(QString moviePath, std::vector<MediaTime> times, MediaTime tolerance, int decoderThreads = 1);

    std::optional<GeneratedFrame> next() override;

private:
    using Picture = GeneratedFrame::Picture;

    Result<void, Error> open();
    std::optional<Picture> fromNearbyKeyframe(int64_t target);
    Result<Picture, Error> byDecoding(int64_t target);
    Result<void, Error> seek(int64_t timestamp);
    Result<bool, Error> decodeNext();
    int64_t timestampOf(const AVFrame *frame) const { return frame->best_effort_timestamp; }
    Picture pictureOf(const AVFrame *frame) const;
    void forgetPosition();

    QString m_path;
    std::vector<MediaTime> m_times;
    size_t m_nextIndex = 0;
    MediaTime m_tolerance;
    int m_decoderThreads = 1;

    bool m_openAttempted = false;
    std::optional<Error> m_openError;
    Ffmpeg::Input m_input;
    Ffmpeg::Codec m_decoder;
    Ffmpeg::Packet m_packet;
    int m_stream = -1;
    AVRational m_timeBase{1, 1};
    int64_t m_toleranceTicks = 0; // the tolerance in stream timestamps
    std::vector<int64_t> m_keyframes; // from the container's index, ascending
    std::vector<int64_t> m_samples;   // every frame of the index, ascending

    // Decoding position: the last two frames decoded since the last seek, in presentation order.
    bool m_positioned = false;
    bool m_flushSent = false;
    bool m_drained = false;
    Ffmpeg::Frame m_previous;
    Ffmpeg::Frame m_last;
};
