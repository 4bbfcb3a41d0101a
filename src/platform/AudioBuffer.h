#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// How the samples of an AudioBuffer are laid out.
struct AudioFormat
{
    enum class Encoding { linearPcm, compressed };

    Encoding encoding = Encoding::linearPcm;
    bool isFloat = false;
    bool isSignedInteger = false;
    int bitsPerChannel = 0;
    int channels = 1;
    int sampleRate = 44100;

    static AudioFormat float32(int channels, int sampleRate) { return {Encoding::linearPcm, true, false, 32, channels, sampleRate}; }
    static AudioFormat int16(int channels, int sampleRate) { return {Encoding::linearPcm, false, true, 16, channels, sampleRate}; }

    int bytesPerFrame() const { return channels * bitsPerChannel / 8; }
};

// One delivery of microphone samples, interleaved, stamped on the media clock (time of the
// first sample).
struct AudioBuffer
{
    std::optional<AudioFormat> format; // absent: the buffer carries no format description
    QByteArray data;                   // null: no data buffer at all
    int64_t ptsNs = 0;
    bool dataReady = true;

    int frameCount() const
    {
        if (!format || format->bytesPerFrame() <= 0)
            return 0;
        return int(data.size() / format->bytesPerFrame());
    }
};
