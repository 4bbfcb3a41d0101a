/*
 * Wraps libx264 as an H.264 encoder for I420 pictures. open() builds the parameters from the
 * ultrafast preset with constant-quality rate control, opens the encoder and keeps only the SPS
 * and PPS for the container. encode() hands over one picture, optionally with a per-macroblock map
 * of unchanged blocks, and returns at most one packet. Once input ends, drain() pulls out the
 * packets x264 still holds. Both go through packetOf, which maps x264's byte count to an error, no
 * packet, or one packet.
 */
#include "platform/linux/X264Encoder.h"

#include "common/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <x264.h>
}

namespace {
static_assert(X264_MBINFO_CONSTANT == 1, "MacroblockMap's flags are handed to x264 as they are");

Error encoderError(const char *context) { return Error(ErrorDomain::ffmpeg, -1, QString::fromUtf8(context)); }

// Forwards x264's warnings and errors to the processing log and drops info and debug messages,
// whose levels are above warning. vsnprintf cuts longer lines at 1023 characters.
void logMessage(void *, int level, const char *format, va_list arguments)
{
    if (level > X264_LOG_WARNING)
        return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, arguments);
    const QString text = QString::fromUtf8(line).trimmed();
    if (!text.isEmpty())
        Log::processing().debug("x264: %1", Log::priv(text));
}

// A negative size is an error. Zero means x264 gave nothing for this call, because it may hold
// pictures back. A positive size is the byte count of all NAL units, starting at the first one's
// payload, together with x264's pts, dts and keyframe flag.
Result<std::optional<X264Encoder::Packet>, Error> packetOf(int size, const x264_nal_t *nals, const x264_picture_t &out)
{
    if (size < 0)
        return fail(encoderError("x264_encoder_encode"));
    if (size == 0)
        return std::optional<X264Encoder::Packet>();
    // x264 writes a picture's NAL units one after the other into one buffer.
    return std::optional<X264Encoder::Packet>(
        X264Encoder::Packet{nals[0].p_payload, size, out.i_pts, out.i_dts, out.b_keyframe != 0});
}
} // namespace

Result<std::unique_ptr<X264Encoder>, Error> X264Encoder::open(const Settings &settings)
{
    // Both sides must be positive and even because I420 halves chroma both ways; 1366x767, for
    // example, is refused.
    if (settings.width <= 0 || settings.height <= 0 || (settings.width | settings.height) & 1)
        return fail(encoderError("x264: picture size"));
    x264_param_t param;
    if (x264_param_default_preset(&param, "ultrafast", nullptr) < 0)
        return fail(encoderError("x264_param_default_preset"));
    param.pf_log = logMessage;
    param.i_log_level = X264_LOG_WARNING;
    param.i_csp = X264_CSP_I420;
    param.i_width = settings.width;
    param.i_height = settings.height;
    param.i_threads = settings.threads;
    // The timebase is one frame, so pts counts frames: at 30 fps, a pts of 90 is three seconds in.
    param.i_fps_num = uint32_t(settings.framesPerSecond);
    param.i_fps_den = 1;
    param.i_timebase_num = 1;
    param.i_timebase_den = uint32_t(settings.framesPerSecond);
    // Pictures come on a steady frame grid: rate control counts frames, and x264 holds none back.
    param.b_vfr_input = 0;
    param.i_keyint_max = settings.keyframeIntervalMax;
    param.rc.i_rc_method = X264_RC_CRF;
    param.rc.f_rf_constant = 23;
    // Lets encode() pass x264 a per-macroblock map that marks blocks unchanged since the previous
    // picture.
    param.analyse.b_mb_info = 1;
    param.b_repeat_headers = 0; // the container keeps SPS and PPS
    param.b_annexb = 1;
    // The picture comes from libyuv's ARGBToI420: BT.601, limited range.
    param.vui.i_colmatrix = 6; // SMPTE 170M
    param.vui.i_colorprim = 1; // BT.709
    param.vui.i_transfer = 1;  // BT.709
    param.vui.b_fullrange = 0;

    std::unique_ptr<X264Encoder> encoder(new X264Encoder);
    encoder->m_encoder = x264_encoder_open(&param);
    if (!encoder->m_encoder)
        return fail(encoderError("x264_encoder_open"));
    // Macroblocks are 16x16, rounded up: 1920x1080 gives 120 × 68 = 8160, the size encode()
    // requires of a map.
    encoder->m_macroblocks = ((settings.width + 15) / 16) * ((settings.height + 15) / 16);

    x264_nal_t *nals = nullptr;
    int count = 0;
    // Returning early here still closes the encoder, through the destructor of the unique_ptr.
    if (x264_encoder_headers(encoder->m_encoder, &nals, &count) < 0)
        return fail(encoderError("x264_encoder_headers"));
    for (int i = 0; i < count; ++i) {
        // The SEI names the encoder's version; the container wants only the parameter sets.
        if (nals[i].i_type == NAL_SPS || nals[i].i_type == NAL_PPS)
            encoder->m_headers.insert(encoder->m_headers.end(), nals[i].p_payload,
                                      nals[i].p_payload + nals[i].i_payload);
    }
    return encoder;
}

X264Encoder::~X264Encoder()
{
    if (m_encoder)
        x264_encoder_close(m_encoder);
}

Result<std::optional<X264Encoder::Packet>, Error> X264Encoder::encode(const Picture &picture, int64_t pts,
                                                                      bool keyframe,
                                                                      const std::vector<uint8_t> *constant)
{
    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    for (int i = 0; i < 3; ++i) {
        in.img.plane[i] = const_cast<uint8_t *>(picture.planes[i]);
        in.img.i_stride[i] = picture.strides[i];
    }
    in.i_pts = pts;
    // X264_TYPE_AUTO leaves keyframe placement to x264, within keyint_max.
    in.i_type = keyframe ? X264_TYPE_IDR : X264_TYPE_AUTO;
    // A map of any other size is ignored, and the picture is then coded without one.
    if (constant && int(constant->size()) == m_macroblocks) {
        // With threads x264 may code the picture after this call returns: it frees its copy.
        auto *flags = static_cast<uint8_t *>(std::malloc(size_t(m_macroblocks)));
        if (!flags)
            return fail(Error::posix(ENOMEM));
        std::memcpy(flags, constant->data(), size_t(m_macroblocks));
        in.prop.mb_info = flags;
        in.prop.mb_info_free = std::free;
    }
    x264_picture_t out;
    x264_nal_t *nals = nullptr;
    int count = 0;
    const int size = x264_encoder_encode(m_encoder, &nals, &count, &in, &out);
    return packetOf(size, nals, out);
}

Result<std::optional<X264Encoder::Packet>, Error> X264Encoder::drain()
{
    // Loops because a flush call can return zero bytes while frames are still delayed. It returns
    // the first packet found, so emptying x264 takes repeated calls until no packet comes back.
    while (x264_encoder_delayed_frames(m_encoder) > 0) {
        x264_picture_t out;
        x264_nal_t *nals = nullptr;
        int count = 0;
        const int size = x264_encoder_encode(m_encoder, &nals, &count, nullptr, &out);
        if (size != 0)
            return packetOf(size, nals, out);
    }
    return std::optional<Packet>();
}
