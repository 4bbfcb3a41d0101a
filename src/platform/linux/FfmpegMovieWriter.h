#pragma once

#include "platform/MovieWriter.h"
#include "platform/linux/FfmpegAacEncoder.h"
#include "platform/linux/FfmpegSupport.h"
#include "platform/linux/MacroblockMap.h"
#include "platform/linux/X264Encoder.h"

#include <memory>
#include <variant>
#include <vector>

// The movie writer over FFmpeg: QuickTime .mov, H.264 (libx264, yuv420p, ultrafast, a keyframe
// every 2 s of recording time) and AAC (mono, 44.1 kHz, 64 kbit/s). Screen frames are BGRA,
// converted with libyuv; an odd width or height is padded by one pixel (4:2:0 has no odd sizes).
// A frame that says what changed since the one before costs what changed: only those areas are
// converted, and the encoder is told which macroblocks stayed the same.
// Video sits on a 1/30 s grid of the media clock; audio is placed once from the microphone's
// time stamps and then stamped by counting samples, with silence where the stamps leave a hole,
// the one before the first sample included: both tracks start at the movie's start.
// The file is created new with mode 0600.
class FfmpegMovieWriter : public MovieWriter
{
public:
    static constexpr int framesPerSecond = 30;
    static constexpr int keyframeIntervalSeconds = 2;
    // x264 threads for a frame size: few, growing with the size.
    static int encoderThreads(int width, int height);

    // Creates the file (it must not exist yet) and a writer for it.
    static std::variant<std::unique_ptr<MovieWriter>, Error> create(const QString &path);
    ~FfmpegMovieWriter() override;

    bool addVideoInput(const VideoSettings &settings) override;
    bool addAudioInput(const AudioSettings &settings) override;
    bool startWriting() override;
    void startSession(int64_t ptsNs) override;
    bool isReadyForMoreMediaData(Track track) const override;
    void appendVideo(const VideoFrame &frame) override;
    void appendAudio(const AudioBuffer &buffer) override;
    void markAsFinished(Track track) override;
    void finishWriting() override;
    Status status() const override { return m_status; }
    std::optional<Error> error() const override { return m_error; }

    // Frames and audio samples handed to the encoders so far (for measurements).
    int64_t videoFramesWritten() const { return m_videoFramesWritten; }

private:
    FfmpegMovieWriter(QString path, int fd);

    // The movie's muxer over our own file descriptor.
    struct FormatDeleter
    {
        void operator()(AVFormatContext *c) const;
    };

    // BGRA pixels of the asked-for size, that area of them into the picture; the area of the
    // picture that was written (whole 2x2 blocks, padding included).
    QRect convertArea(const uint8_t *pixels, int stride, const QRect &area);
    bool fail(int averror, const char *what);
    bool fail(const Error &error);
    bool encodeVideo(int64_t slot, bool keyframe, const std::vector<uint8_t> *constant);
    bool writeVideoPacket(const X264Encoder::Packet &packet);
    bool drainVideo();
    void pushAudioSamples(const float *samples, int count);
    void pushSilence(int64_t count);
    void placeAudio();
    void closeFile();

    QString m_path;
    int m_fd = -1;
    Status m_status = Status::unknown;
    std::optional<Error> m_error;

    std::unique_ptr<AVFormatContext, FormatDeleter> m_format;
    std::unique_ptr<X264Encoder> m_video;
    AVStream *m_videoStream = nullptr;
    Ffmpeg::Frame m_videoFrame; // the picture the encoder sees, kept from frame to frame
    std::optional<MacroblockMap> m_unchanged; // of the picture's latest update
    Ffmpeg::Packet m_packet;
    std::unique_ptr<FfmpegAacEncoder> m_audio;
    std::vector<uint8_t> m_scaled; // frames of another size, scaled
    int m_width = 0; // the size asked for; the picture's may be one larger
    int m_height = 0;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;

    std::optional<int64_t> m_startNs;
    int64_t m_lastSlot = -1;
    std::optional<uint64_t> m_convertedSequence; // the source frame whose picture m_videoFrame holds
    int64_t m_nextKeySlot = 0;
    int64_t m_videoFramesWritten = 0;
    std::optional<int64_t> m_nextAudioPts; // in samples; set once the track is placed
    int64_t m_audioEndNs = 0;              // media-clock time just after the newest sample
    bool m_videoFinished = false;
    bool m_audioFinished = false;
};
