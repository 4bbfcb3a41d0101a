#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct x264_t;

// H.264 through libx264 itself rather than FFmpeg's wrapper, which cannot pass on which
// macroblocks stayed the same (x264 codes those as skipped without analysing them): ultrafast,
// CRF 23, no B-frames, 8-bit 4:2:0 with BT.601 limited-range colours, an IDR keyframe wherever
// asked for. Packets are Annex B; the SPS and PPS come separately for the container.
class X264Encoder
{
public:
    struct Settings
    {
        int width = 0; // even
        int height = 0; // even
        int framesPerSecond = 30;
        int threads = 1;
        int keyframeIntervalMax = 300; // in frames; keyframes are normally asked for earlier
    };
    // One I420 picture of the encoder's size.
    struct Picture
    {
        const uint8_t *planes[3] = {};
        int strides[3] = {};
    };
    // One coded picture; its data stays valid until the next call.
    struct Packet
    {
        const uint8_t *data = nullptr;
        int size = 0;
        int64_t pts = 0;
        int64_t dts = 0;
        bool keyframe = false;
    };

    static Result<std::unique_ptr<X264Encoder>, Error> open(const Settings &settings);
    ~X264Encoder();
    X264Encoder(const X264Encoder &) = delete;
    X264Encoder &operator=(const X264Encoder &) = delete;

    // The SPS and PPS, Annex B.
    const std::vector<uint8_t> &headers() const { return m_headers; }
    int macroblockCount() const { return m_macroblocks; }

    // Encodes a picture stamped pts (in frames). constant, when given, holds one byte per
    // macroblock in raster order, 1 where the picture is the same as the one passed before.
    // The coded picture, when x264 hands one out.
    Result<std::optional<Packet>, Error> encode(const Picture &picture, int64_t pts, bool keyframe,
                                                const std::vector<uint8_t> *constant);
    // The pictures x264 still holds, one per call, until none is left.
    Result<std::optional<Packet>, Error> drain();

private:
    X264Encoder() = default;

    x264_t *m_encoder = nullptr;
    std::vector<uint8_t> m_headers;
    int m_macroblocks = 0;
};
