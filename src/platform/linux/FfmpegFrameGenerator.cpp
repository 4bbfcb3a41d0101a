/*
 * Produces one picture for each requested media time, one time per call to next, in the order the
 * times were given. The movie is opened on the first call; a failure to open is remembered and
 * returned for every later time. For each time it first looks for a keyframe within tolerance,
 * using the container's index, and decodes just that packet. Otherwise it decodes forward,
 * continuing from where it is or after a seek, and keeps the last two decoded frames (m_previous,
 * m_last). forgetPosition clears that state whenever the read position or the decoder's state
 * changes under it.
 */
#include "platform/linux/FfmpegFrameGenerator.h"

#include "platform/linux/FfmpegImage.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cstdlib>

// A thread count of zero or less becomes 1.
FfmpegFrameGenerator::FfmpegFrameGenerator(QString moviePath, std::vector<MediaTime> times, MediaTime tolerance,
                                           int decoderThreads)
    : m_path(std::move(moviePath)), m_times(std::move(times)), m_tolerance(tolerance),
      m_decoderThreads(std::max(1, decoderThreads))
{
}

std::optional<GeneratedFrame> FfmpegFrameGenerator::next()
{
    if (m_nextIndex >= m_times.size())
        return std::nullopt;
    // The index moves on even when the time then fails, so each requested time gets exactly one
    // result.
    const MediaTime requested = m_times[m_nextIndex++];
    if (!m_openAttempted) {
        m_openAttempted = true;
        if (auto opened = open(); !opened)
            m_openError = opened.error();
    }
    if (m_openError)
        return GeneratedFrame{requested, fail(*m_openError)};

    // Rounds to the nearest tick, halves away from zero: 1001/30000 s in a 1/90000 time base gives
    // 3003 ticks.
    const int64_t target =
        av_rescale_q_rnd(requested.value, AVRational{1, requested.timescale}, m_timeBase, AV_ROUND_NEAR_INF);
    if (auto picture = fromNearbyKeyframe(target))
        return GeneratedFrame{requested, std::move(*picture)};
    auto picture = byDecoding(target);
    if (!picture)
        return GeneratedFrame{requested, fail(picture.error())};
    return GeneratedFrame{requested, std::move(picture).value()};
}

Result<void, Error> FfmpegFrameGenerator::open()
{
    auto input = Ffmpeg::openInput(m_path, Ffmpeg::Probe::headerOnly);
    if (!input)
        return fail(input.error());
    m_input = std::move(input).value();
    m_stream = Ffmpeg::videoStream(m_input.get());
    if (m_stream < 0)
        return fail(Ffmpeg::error(AVERROR_STREAM_NOT_FOUND, "find video track"));
    // Only the video stream's packets are demuxed; the loops still check stream_index.
    for (unsigned i = 0; i < m_input->nb_streams; ++i)
        m_input->streams[i]->discard = int(i) == m_stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    AVStream *stream = m_input->streams[m_stream];

    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return fail(Ffmpeg::error(AVERROR_DECODER_NOT_FOUND, "find video decoder"));
    m_decoder.reset(avcodec_alloc_context3(codec));
    m_packet.reset(av_packet_alloc());
    if (!m_decoder || !m_packet)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "allocate video decoder"));
    if (const int r = avcodec_parameters_to_context(m_decoder.get(), stream->codecpar); r < 0)
        return fail(Ffmpeg::error(r, "set up video decoder"));
    m_decoder->pkt_timebase = stream->time_base;
    // One thread unless asked for more: pictures come out with no pipeline delay, and callers
    // run several generators side by side when they want more speed. More threads decode
    // successive frames at once (a long run from a keyframe to a time far after it).
    m_decoder->thread_count = m_decoderThreads;
    // Frame threading has no effect with one thread; with more, the decoder holds back several
    // frames before giving pictures out.
    m_decoder->thread_type = FF_THREAD_FRAME;
    if (const int r = avcodec_open2(m_decoder.get(), codec, nullptr); r < 0)
        return fail(Ffmpeg::error(r, "open video decoder"));

    m_timeBase = stream->time_base;
    // With a tolerance of 1/30 s and a 1/90000 time base, m_toleranceTicks is 3000.
    m_toleranceTicks = av_rescale_q(m_tolerance.value, AVRational{1, m_tolerance.timescale}, m_timeBase);

    // Collects the timestamp of every indexed sample and, separately, those of the keyframes. Both
    // lists are sorted for the binary searches. Without an index both stay empty:
    // fromNearbyKeyframe then never finds anything, and byDecoding seeks to the target itself.
    const int entries = avformat_index_get_entries_count(stream);
    for (int i = 0; i < entries; ++i) {
        const AVIndexEntry *entry = avformat_index_get_entry(stream, i);
        if (!entry)
            continue;
        m_samples.push_back(entry->timestamp);
        if (entry->flags & AVINDEX_KEYFRAME)
            m_keyframes.push_back(entry->timestamp);
    }
    std::sort(m_samples.begin(), m_samples.end());
    std::sort(m_keyframes.begin(), m_keyframes.end());
    return {};
}

std::optional<GeneratedFrame::Picture> FfmpegFrameGenerator::fromNearbyKeyframe(int64_t target)
{
    // The frames around the target, from the index; a keyframe among them is used.
    const auto isKeyframe = [this](int64_t t) { return std::binary_search(m_keyframes.begin(), m_keyframes.end(), t); };
    // Only the two index samples next to the target are tried: the first at or after it, then the
    // last before it. A keyframe within tolerance wins, and the nearer one replaces it only when
    // strictly nearer. With target 1000, keyframes at 990 and 1010 and tolerance 20, 1010 is
    // chosen.
    const auto after = std::lower_bound(m_samples.begin(), m_samples.end(), target);
    std::optional<int64_t> nearest;
    const auto consider = [&](int64_t candidate) {
        if (isKeyframe(candidate) && std::llabs(candidate - target) <= m_toleranceTicks
            && (!nearest || std::llabs(candidate - target) < std::llabs(*nearest - target)))
            nearest = candidate;
    };
    if (after != m_samples.end())
        consider(*after);
    if (after != m_samples.begin())
        consider(*std::prev(after));
    if (!nearest)
        return std::nullopt;

    // Any failure here just falls back to decoding.
    if (!seek(*nearest))
        return std::nullopt;
    // Decode exactly the keyframe: send its packet, drain the decoder, take the picture.
    Ffmpeg::Frame frame;
    // Reads up to the first video packet and uses only that one. If it is a keyframe, it is sent
    // and the decoder is flushed at once, so its picture comes out without more input. Any other
    // first packet gives no picture, and the caller falls back.
    for (;;) {
        const int read = av_read_frame(m_input.get(), m_packet.get());
        if (read < 0)
            break;
        const bool isKey = m_packet->stream_index == m_stream && (m_packet->flags & AV_PKT_FLAG_KEY);
        if (m_packet->stream_index != m_stream) {
            av_packet_unref(m_packet.get());
            continue;
        }
        if (isKey && avcodec_send_packet(m_decoder.get(), m_packet.get()) >= 0) {
            avcodec_send_packet(m_decoder.get(), nullptr);
            Ffmpeg::Frame decoded(av_frame_alloc());
            while (decoded && avcodec_receive_frame(m_decoder.get(), decoded.get()) >= 0) {
                // The first decoded frame that has a timestamp is kept as a clone; any further
                // frames are dropped.
                if (!frame && timestampOf(decoded.get()) != AV_NOPTS_VALUE)
                    frame.reset(av_frame_clone(decoded.get()));
                av_frame_unref(decoded.get());
            }
        }
        av_packet_unref(m_packet.get());
        break;
    }
    // The decoder has been flushed with a null packet and the read position is past the keyframe.
    // Dropping the position makes byDecoding seek before decoding again, and that seek also resets
    // the decoder.
    forgetPosition();
    // The seek may land on another keyframe than the one asked for, so the decoded timestamp is
    // checked against the tolerance again.
    if (!frame || std::llabs(timestampOf(frame.get()) - target) > m_toleranceTicks)
        return std::nullopt;
    return pictureOf(frame.get());
}

Result<GeneratedFrame::Picture, Error> FfmpegFrameGenerator::byDecoding(int64_t target)
{
    const auto known = [this](const Ffmpeg::Frame &f) { return f != nullptr; };
    // The target already lies between the two frames held, so nothing needs decoding: with
    // previous 3000, last 6003 and target 4500, both are candidates below.
    const bool covered = known(m_previous) && known(m_last) && timestampOf(m_previous.get()) <= target
                         && timestampOf(m_last.get()) >= target;
    if (!covered) {
        // The keyframe at or before the target; decoding on from the current position is right
        // only when no keyframe lies between it and the target.
        const auto after = std::upper_bound(m_keyframes.begin(), m_keyframes.end(), target);
        const std::optional<int64_t> keyBefore = after == m_keyframes.begin() ? std::nullopt
                                                                              : std::optional(*std::prev(after));
        // With last 3000, keyframes at 0 and 9000 and target 6000, keyBefore is 0, so decoding
        // goes on from 3000. With target 12000, keyBefore is 9000, which lies after 3000, so it
        // seeks to 9000.
        const bool canContinue = m_positioned && known(m_last) && timestampOf(m_last.get()) < target
                                 && !(keyBefore && *keyBefore > timestampOf(m_last.get()));
        if (!canContinue) {
            // With no indexed keyframe at or before the target, the seek aims at the target
            // itself.
            if (auto sought = seek(keyBefore.value_or(target)); !sought)
                return fail(sought.error());
        }
        // Decodes until the newest frame reaches or passes the target. The end of the video stops
        // the loop with whatever was decoded.
        while (!known(m_last) || timestampOf(m_last.get()) < target) {
            auto decoded = decodeNext();
            if (!decoded)
                return fail(decoded.error());
            if (!decoded.value())
                break;
        }
    }

    const AVFrame *best = nullptr;
    // The nearer of the two frames within tolerance wins, and a tie goes to m_last, which comes
    // second: with target 4500, previous 3000 and last 6000, m_last is used.
    for (const Ffmpeg::Frame *candidate : {&m_previous, &m_last}) {
        if (!known(*candidate))
            continue;
        const int64_t distance = std::llabs(timestampOf(candidate->get()) - target);
        if (distance <= m_toleranceTicks && (!best || distance <= std::llabs(timestampOf(best) - target)))
            best = candidate->get();
    }
    if (!best)
        return fail(Error(ErrorDomain::ffmpeg, AVERROR_INVALIDDATA,
                          QStringLiteral("no video frame within the tolerance of the requested time")));
    return pictureOf(best);
}

Result<void, Error> FfmpegFrameGenerator::seek(int64_t timestamp)
{
    // The frames held and the decoder's buffered state belong to the old position, so both are
    // cleared before the read position moves.
    forgetPosition();
    avcodec_flush_buffers(m_decoder.get());
    // The backward flag lands on the keyframe at or before the timestamp. If both attempts fail,
    // the first attempt's error is the one reported.
    if (const int r = av_seek_frame(m_input.get(), m_stream, timestamp, AVSEEK_FLAG_BACKWARD); r < 0) {
        // Before the first keyframe there is nothing to go back to: start from the beginning.
        if (const int again = av_seek_frame(m_input.get(), m_stream, timestamp, 0); again < 0)
            return fail(Ffmpeg::error(r, "seek in movie"));
    }
    m_positioned = true;
    return {};
}

// Decodes the next frame in presentation order into m_last (moving the old one to m_previous);
// false at the end of the video.
Result<bool, Error> FfmpegFrameGenerator::decodeNext()
{
    // Frames already waiting in the decoder are taken before any new packet is read.
    Ffmpeg::Frame frame(av_frame_alloc());
    if (!frame)
        return fail(Ffmpeg::error(AVERROR(ENOMEM), "allocate frame"));
    for (;;) {
        const int received = avcodec_receive_frame(m_decoder.get(), frame.get());
        if (received >= 0) {
            // A frame without a timestamp cannot be placed on the timeline, so it is dropped.
            if (timestampOf(frame.get()) == AV_NOPTS_VALUE) {
                av_frame_unref(frame.get());
                continue;
            }
            m_previous = std::move(m_last);
            m_last = std::move(frame);
            return true;
        }
        // After a flush, EOF means every frame has come out.
        if (received == AVERROR_EOF) {
            m_drained = true;
            return false;
        }
        if (received != AVERROR(EAGAIN))
            return fail(Ffmpeg::error(received, "decode video"));
        // Once the flush has been sent, no more input can go in, so EAGAIN here also means there
        // is nothing more.
        if (m_flushSent)
            return false;

        const int read = av_read_frame(m_input.get(), m_packet.get());
        // A failed read sends a flush so that the decoder gives out the frames it still holds.
        if (read < 0) {
            // The end, or a damaged tail: what was read so far still gives its frames.
            avcodec_send_packet(m_decoder.get(), nullptr);
            m_flushSent = true;
            continue;
        }
        if (m_packet->stream_index == m_stream) {
            // A damaged packet is skipped; the decoder recovers at the next keyframe.
            avcodec_send_packet(m_decoder.get(), m_packet.get());
        }
        av_packet_unref(m_packet.get());
    }
}

GeneratedFrame::Picture FfmpegFrameGenerator::pictureOf(const AVFrame *frame) const
{
    // A QuickTime movie's timeline starts at zero: stream time is media time.
    const int64_t ticks = timestampOf(frame);
    // The frame is cloned so the picture outlives m_last being replaced. Ticks become a media time
    // over the time base: 3003 ticks in 1/90000 give {3003, 90000}.
    return Picture{std::make_shared<FfmpegImage>(Ffmpeg::Frame(av_frame_clone(frame))),
                   MediaTime{ticks * m_timeBase.num, m_timeBase.den}};
}

void FfmpegFrameGenerator::forgetPosition()
{
    // Also clears m_flushSent and m_drained, so decodeNext reads packets again after the next
    // seek.
    m_positioned = false;
    m_flushSent = false;
    m_drained = false;
    m_previous.reset();
    m_last.reset();
}
