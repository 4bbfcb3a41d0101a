#pragma once

#include "platform/linux/FfmpegSupport.h"

#include <memory>

struct AVAudioFifo;

// AAC encoding into one stream of an output: planar float samples of any count go into a FIFO,
// leave it in the codec's own frame size and are stamped by counting samples, since AAC needs a
// gapless track. Used by the movie writer (the microphone) and the audio export (other codecs).
class FfmpegAacEncoder
{
public:
    // Opens the encoder and adds its stream to the output (before the output's header is written).
    static Result<std::unique_ptr<FfmpegAacEncoder>, Error> open(AVFormatContext *output, int sampleRate, int channels,
                                                                 int64_t bitRate);
    ~FfmpegAacEncoder();
    FfmpegAacEncoder(const FfmpegAacEncoder &) = delete;
    FfmpegAacEncoder &operator=(const FfmpegAacEncoder &) = delete;

    int sampleRate() const;
    int channels() const;
    // A sample rate the AAC encoder supports: the one wanted, else 48 kHz.
    static int supportedSampleRate(int wanted);

    // Samples waiting for a whole frame.
    int buffered() const;
    // Drops samples from the front of the waiting ones.
    void discard(int count);
    // The time stamp, in samples, of the next sample to be encoded.
    int64_t nextPts() const { return m_nextPts; }
    void setNextPts(int64_t pts) { m_nextPts = pts; }

    // Adds samples (one plane per channel) to the waiting ones.
    Result<void, Error> push(const float *const *planes, int count);
    // Puts `count` samples of silence ahead of the waiting ones, encoding whole frames of it as it
    // goes: a long silence holds no more memory than a second of it.
    Result<void, Error> prependSilence(int64_t count);
    // Encodes whole frames of waiting samples; with includingPartial also the short rest.
    Result<void, Error> encodeBuffered(bool includingPartial);
    // Encodes what is left and drains the encoder.
    Result<void, Error> finish();

private:
    FfmpegAacEncoder(AVFormatContext *output, Ffmpeg::Codec codec, AVStream *stream);
    Result<void, Error> encode(AVFrame *frame);

    AVFormatContext *m_output;
    Ffmpeg::Codec m_codec;
    AVStream *m_stream;
    Ffmpeg::Frame m_frame;
    Ffmpeg::Packet m_packet;
    AVAudioFifo *m_fifo = nullptr;
    int64_t m_nextPts = 0;
};
