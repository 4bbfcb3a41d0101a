#include "platform/linux/FfmpegMovieWriter.h"

#include "platform/linux/FfmpegSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}
#include <libyuv.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int ioBufferSize = 1 << 16;

int writePacket(void *opaque, uint8_t *data, int size)
{
    const int fd = *static_cast<int *>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return AVERROR(errno);
        }
        done += int(n);
    }
    return size;
}

int64_t seekFile(void *opaque, int64_t offset, int whence)
{
    const int fd = *static_cast<int *>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat info;
        return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : int64_t(position);
}
} // namespace

std::variant<std::unique_ptr<MovieWriter>, Error> FfmpegMovieWriter::create(const QString &path)
{
    Ffmpeg::routeLogging(); // the libraries' own messages go to the log, not to stderr

    // Created here, new and private: a screen recording is nobody else's to read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error::posix(errno);
    std::unique_ptr<FfmpegMovieWriter> writer(new FfmpegMovieWriter(path, fd));

    AVFormatContext *format = nullptr;
    int result = avformat_alloc_output_context2(&format, nullptr, "mov", nullptr);
    if (result < 0 || !format)
        return Ffmpeg::error(result < 0 ? result : AVERROR(ENOMEM), "avformat_alloc_output_context2");
    writer->m_format.reset(format);
    auto *buffer = static_cast<unsigned char *>(av_malloc(ioBufferSize));
    AVIOContext *io = buffer ? avio_alloc_context(buffer, ioBufferSize, 1, &writer->m_fd, nullptr, writePacket, seekFile)
                             : nullptr;
    if (!io) {
        av_free(buffer);
        return Ffmpeg::error(AVERROR(ENOMEM), "avio_alloc_context");
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    writer->m_packet.reset(av_packet_alloc());
    if (!writer->m_packet)
        return Ffmpeg::error(AVERROR(ENOMEM), "av_packet_alloc");
    return std::unique_ptr<MovieWriter>(std::move(writer));
}

FfmpegMovieWriter::FfmpegMovieWriter(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}

FfmpegMovieWriter::~FfmpegMovieWriter()
{
    closeFile();
}

void FfmpegMovieWriter::FormatDeleter::operator()(AVFormatContext *c) const
{
    // The custom I/O context is ours to free; closeFile() normally has done it already.
    if (c->pb) {
        av_freep(&c->pb->buffer);
        avio_context_free(&c->pb);
    }
    avformat_free_context(c);
}

void FfmpegMovieWriter::closeFile()
{
    if (m_format && m_format->pb) {
        avio_flush(m_format->pb);
        av_freep(&m_format->pb->buffer);
        avio_context_free(&m_format->pb);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool FfmpegMovieWriter::fail(int averror, const char *what)
{
    return fail(Ffmpeg::error(averror, what));
}

bool FfmpegMovieWriter::fail(const Error &error)
{
    if (!m_error)
        m_error = error;
    if (m_status == Status::writing)
        m_status = Status::failed;
    return false;
}

int FfmpegMovieWriter::encoderThreads(int width, int height)
{
    // One thread per 1080p worth of pixels: x264 spends the least CPU single-threaded, and one
    // thread encodes 1080p ultrafast well within a frame's time (measured: 0.26 CPU s per second
    // with one thread, 0.28 with two, 0.30 with four).
    const double fullHds = double(width) * height / (1920.0 * 1080.0);
    return std::clamp(int(std::ceil(fullHds)), 1, 4);
}

bool FfmpegMovieWriter::addVideoInput(const VideoSettings &settings)
{
    if (m_video || settings.width <= 0 || settings.height <= 0)
        return fail(AVERROR(EINVAL), "video input");
    m_width = settings.width;
    m_height = settings.height;
    // 4:2:0 needs even sizes (and crops only in steps of two): an odd size is padded by one pixel.
    m_pictureWidth = m_width + (m_width & 1);
    m_pictureHeight = m_height + (m_height & 1);
    X264Encoder::Settings encoderSettings;
    encoderSettings.width = m_pictureWidth;
    encoderSettings.height = m_pictureHeight;
    encoderSettings.framesPerSecond = framesPerSecond;
    encoderSettings.threads = encoderThreads(m_pictureWidth, m_pictureHeight);
    encoderSettings.keyframeIntervalMax = 10 * framesPerSecond; // keyframes are forced on the 2 s grid
    auto encoder = X264Encoder::open(encoderSettings);
    if (!encoder)
        return fail(encoder.error());
    m_video = std::move(encoder).value();
    m_unchanged.emplace(m_pictureWidth, m_pictureHeight);

    m_videoFrame.reset(av_frame_alloc());
    if (!m_videoFrame)
        return fail(AVERROR(ENOMEM), "av_frame_alloc");
    m_videoFrame->format = AV_PIX_FMT_YUV420P;
    m_videoFrame->width = m_pictureWidth;
    m_videoFrame->height = m_pictureHeight;
    if (int result = av_frame_get_buffer(m_videoFrame.get(), 0); result < 0)
        return fail(result, "av_frame_get_buffer");

    m_videoStream = avformat_new_stream(m_format.get(), nullptr);
    if (!m_videoStream)
        return fail(AVERROR(ENOMEM), "avformat_new_stream");
    AVCodecParameters *parameters = m_videoStream->codecpar;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_H264;
    parameters->format = AV_PIX_FMT_YUV420P;
    parameters->width = m_pictureWidth;
    parameters->height = m_pictureHeight;
    // libyuv's ARGBToI420 uses BT.601 limited range: say so.
    parameters->color_space = AVCOL_SPC_SMPTE170M;
    parameters->color_primaries = AVCOL_PRI_BT709;
    parameters->color_trc = AVCOL_TRC_BT709;
    parameters->color_range = AVCOL_RANGE_MPEG;
    // The SPS and PPS in Annex B: the muxer turns them into the movie's decoder configuration.
    const std::vector<uint8_t> &headers = m_video->headers();
    parameters->extradata = static_cast<uint8_t *>(av_mallocz(headers.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!parameters->extradata)
        return fail(AVERROR(ENOMEM), "extradata");
    std::memcpy(parameters->extradata, headers.data(), headers.size());
    parameters->extradata_size = int(headers.size());
    m_videoStream->time_base = AVRational{1, framesPerSecond};
    m_videoStream->avg_frame_rate = AVRational{framesPerSecond, 1};
    return true;
}

bool FfmpegMovieWriter::addAudioInput(const AudioSettings &settings)
{
    if (m_audio || settings.formatId != 0x61616320 || settings.channels != 1)
        return fail(AVERROR(EINVAL), "audio input");
    auto encoder = FfmpegAacEncoder::open(m_format.get(), settings.sampleRate, 1, settings.bitRate);
    if (!encoder)
        return fail(encoder.error());
    m_audio = std::move(encoder).value();
    return true;
}

bool FfmpegMovieWriter::startWriting()
{
    if (!m_video || m_status != Status::unknown)
        return fail(AVERROR(EINVAL), "start writing");
    if (int result = avformat_write_header(m_format.get(), nullptr); result < 0) {
        m_status = Status::failed;
        return fail(result, "avformat_write_header");
    }
    m_status = Status::writing;
    return true;
}

void FfmpegMovieWriter::startSession(int64_t ptsNs)
{
    if (!m_startNs)
        m_startNs = ptsNs;
}

bool FfmpegMovieWriter::isReadyForMoreMediaData(Track track) const
{
    return m_status == Status::writing && (track == Track::video ? !m_videoFinished : !m_audioFinished);
}

bool FfmpegMovieWriter::writeVideoPacket(const X264Encoder::Packet &coded)
{
    AVPacket *packet = m_packet.get();
    av_packet_unref(packet); // normally blank already: the muxer takes what it is given
    if (int result = av_new_packet(packet, coded.size); result < 0)
        return fail(result, "av_new_packet");
    std::memcpy(packet->data, coded.data, size_t(coded.size));
    packet->pts = coded.pts;
    packet->dts = coded.dts;
    packet->duration = 1;
    if (coded.keyframe)
        packet->flags |= AV_PKT_FLAG_KEY;
    av_packet_rescale_ts(packet, AVRational{1, framesPerSecond}, m_videoStream->time_base);
    packet->stream_index = m_videoStream->index;
    if (int written = av_interleaved_write_frame(m_format.get(), packet); written < 0)
        return fail(written, "av_interleaved_write_frame");
    return true;
}

bool FfmpegMovieWriter::encodeVideo(int64_t slot, bool keyframe, const std::vector<uint8_t> *constant)
{
    X264Encoder::Picture picture;
    for (int i = 0; i < 3; ++i) {
        picture.planes[i] = m_videoFrame->data[i];
        picture.strides[i] = m_videoFrame->linesize[i];
    }
    auto coded = m_video->encode(picture, slot, keyframe, constant);
    if (!coded)
        return fail(coded.error());
    return !coded.value() || writeVideoPacket(*coded.value());
}

bool FfmpegMovieWriter::drainVideo()
{
    for (;;) {
        auto coded = m_video->drain();
        if (!coded)
            return fail(coded.error());
        if (!coded.value())
            return true;
        if (!writeVideoPacket(*coded.value()))
            return false;
    }
}

void FfmpegMovieWriter::appendVideo(const VideoFrame &frame)
{
    if (!isReadyForMoreMediaData(Track::video) || !m_startNs || !frame.pixels)
        return;
    // The 1/30 s slot this frame belongs to; a late frame takes its own slot, a second frame in one
    // slot is dropped.
    const int64_t slot = std::llround(double(frame.ptsNs - *m_startNs) * framesPerSecond / 1e9);
    if (slot < 0 || slot <= m_lastSlot)
        return;

    const uint8_t *pixels = frame.pixels;
    int stride = frame.stride;
    const bool scaled = frame.width != m_width || frame.height != m_height;
    if (scaled) {
        // Device pixels of a scaled screen to the logical size asked for.
        m_scaled.resize(size_t(m_width) * m_height * 4);
        libyuv::ARGBScale(frame.pixels, frame.stride, frame.width, frame.height, m_scaled.data(), m_width * 4, m_width,
                          m_height, libyuv::kFilterBilinear);
        pixels = m_scaled.data();
        stride = m_width * 4;
    }
    // The picture of the source's previous frame is still in place when that frame was the last one
    // converted: then only what changed since is converted again (nothing for a still screen),
    // and the encoder learns which macroblocks kept their pixels.
    const bool incremental =
        !scaled && frame.changed && m_convertedSequence && frame.sequence == *m_convertedSequence + 1;
    m_convertedSequence.reset();
    if (!incremental) {
        convertArea(pixels, stride, QRect(0, 0, m_width, m_height));
    } else {
        m_unchanged->reset();
        for (const QRect &area : *frame.changed)
            m_unchanged->markChanged(convertArea(pixels, stride, area));
    }
    if (!scaled)
        m_convertedSequence = frame.sequence;

    bool keyframe = false;
    if (slot >= m_nextKeySlot) {
        // A keyframe on every 2 s boundary of recording time, so frames can be sampled from
        // keyframes alone; robust to dropped frames.
        constexpr int64_t every = int64_t(keyframeIntervalSeconds) * framesPerSecond;
        keyframe = true;
        m_nextKeySlot = (slot / every + 1) * every;
    }
    m_lastSlot = slot;
    if (encodeVideo(slot, keyframe, incremental ? &m_unchanged->constant() : nullptr))
        ++m_videoFramesWritten;
}

QRect FfmpegMovieWriter::convertArea(const uint8_t *pixels, int stride, const QRect &area)
{
    // Whole 2x2 blocks, as 4:2:0 keeps one chroma sample for each: the result is the same as a
    // conversion of the whole picture.
    const QRect clipped = area.intersected(QRect(0, 0, m_width, m_height));
    if (clipped.isEmpty())
        return {};
    const int left = clipped.left() & ~1;
    const int top = clipped.top() & ~1;
    const int right = std::min(m_width, (clipped.right() + 2) & ~1); // exclusive
    const int bottom = std::min(m_height, (clipped.bottom() + 2) & ~1);
    uint8_t **planes = m_videoFrame->data;
    const int *lines = m_videoFrame->linesize;
    libyuv::ARGBToI420(pixels + size_t(top) * stride + size_t(left) * 4, stride, planes[0] + top * lines[0] + left,
                       lines[0], planes[1] + top / 2 * lines[1] + left / 2, lines[1],
                       planes[2] + top / 2 * lines[2] + left / 2, lines[2], right - left, bottom - top);
    // Odd sizes: the padding column or row repeats its neighbour.
    QRect written(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (m_pictureWidth != m_width && right == m_width) {
        for (int y = top; y < bottom; ++y)
            planes[0][y * lines[0] + m_width] = planes[0][y * lines[0] + m_width - 1];
        written.setRight(m_width);
    }
    if (m_pictureHeight != m_height && bottom == m_height) {
        // The whole row is copied, but it differs only below what changed in the row above.
        std::memcpy(planes[0] + m_height * lines[0], planes[0] + (m_height - 1) * lines[0], size_t(m_pictureWidth));
        written.setBottom(m_height);
    }
    return written;
}

void FfmpegMovieWriter::appendAudio(const AudioBuffer &buffer)
{
    if (!m_audio || !isReadyForMoreMediaData(Track::audio) || !m_startNs || !buffer.format)
        return;
    const AudioFormat &format = *buffer.format;
    if (format.encoding != AudioFormat::Encoding::linearPcm || format.sampleRate != m_audio->sampleRate()
        || format.channels <= 0)
        return; // the microphone delivers 44.1 kHz PCM; anything else cannot be placed in time
    const int frames = buffer.frameCount();
    if (frames <= 0)
        return;

    // Mix down to mono float.
    std::vector<float> mono(size_t(frames), 0.0f);
    const char *data = buffer.data.constData();
    const int channels = format.channels;
    for (int i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            const size_t index = size_t(i) * channels + c;
            if (format.isFloat && format.bitsPerChannel == 32) {
                float sample;
                std::memcpy(&sample, data + index * 4, 4);
                sum += sample;
            } else if (format.isSignedInteger && format.bitsPerChannel == 16) {
                int16_t sample;
                std::memcpy(&sample, data + index * 2, 2);
                sum += float(sample) / 32768.0f;
            } else {
                return;
            }
        }
        mono[size_t(i)] = sum / float(channels);
    }

    const int rate = m_audio->sampleRate();
    // Where this buffer's first sample belongs on the movie's time line, in samples, and where the
    // samples so far end: by their count once the track is placed, by the stamps until then.
    const int64_t position = std::llround(double(buffer.ptsNs - *m_startNs) * rate / 1e9);
    const int64_t buffered = m_audio->buffered();
    std::optional<int64_t> expected;
    if (m_nextAudioPts)
        expected = *m_nextAudioPts + buffered;
    else if (buffered > 0)
        expected = std::llround(double(m_audioEndNs - *m_startNs) * rate / 1e9);
    // Samples that never came (lost in the microphone's hang or overrun, or dropped on the way):
    // silence fills their time, so every later sample keeps its place against the frames. Stamps
    // only round to a sample; a count that runs ahead of them is left as it is.
    if (expected && position - *expected > rate / 1000)
        pushSilence(position - *expected);
    m_audioEndNs = buffer.ptsNs + int64_t(double(frames) * 1e9 / rate);
    pushAudioSamples(mono.data(), frames);
}

void FfmpegMovieWriter::pushSilence(int64_t count)
{
    // A second at a time: a long hang costs no more memory than a short one. The newest sample's
    // end moves with it, as the track may be placed from it half-way.
    const int rate = m_audio->sampleRate();
    const std::vector<float> silence(size_t(rate), 0.0f);
    while (count > 0 && m_status == Status::writing) {
        const int chunk = int(std::min<int64_t>(count, rate));
        m_audioEndNs += int64_t(double(chunk) * 1e9 / rate);
        pushAudioSamples(silence.data(), chunk);
        count -= chunk;
    }
}

void FfmpegMovieWriter::placeAudio()
{
    // The microphone's time stamps improve over its first buffers (its start estimate only ever
    // moves earlier), so the track is placed once half a second has arrived, using the newest
    // estimate; from then on the sample count is the clock, as AAC needs a gapless track.
    // The track starts with the movie: the time before the first sample (a microphone slow to
    // start) is silence, as every other hole is, so whoever reads the sound from its first sample
    // on, heeding the file's edit list or not, hears each word at its frame.
    const int rate = m_audio->sampleRate();
    const int buffered = m_audio->buffered();
    const double firstNs = double(m_audioEndNs) - double(buffered) * 1e9 / rate;
    const int64_t position = std::llround((firstNs - double(*m_startNs)) * rate / 1e9);
    m_audio->setNextPts(0);
    if (position < 0) {
        m_audio->discard(int(std::min<int64_t>(-position, buffered))); // before the first frame
    } else if (position > 0) {
        if (auto silent = m_audio->prependSilence(position); !silent) {
            fail(silent.error());
            return;
        }
    }
    m_nextAudioPts = m_audio->nextPts();
}

void FfmpegMovieWriter::pushAudioSamples(const float *samples, int count)
{
    const float *planes[1] = {samples};
    if (auto pushed = m_audio->push(planes, count); !pushed) {
        fail(pushed.error());
        return;
    }
    if (!m_nextAudioPts) {
        if (m_audio->buffered() < m_audio->sampleRate() / 2)
            return;
        placeAudio();
        if (m_status != Status::writing)
            return;
    }
    if (auto encoded = m_audio->encodeBuffered(false); !encoded)
        fail(encoded.error());
    m_nextAudioPts = m_audio->nextPts();
}

void FfmpegMovieWriter::markAsFinished(Track track)
{
    if (track == Track::video)
        m_videoFinished = true;
    else
        m_audioFinished = true;
}

void FfmpegMovieWriter::finishWriting()
{
    if (m_status != Status::writing) {
        closeFile();
        if (m_status != Status::completed)
            m_status = Status::failed;
        return;
    }
    if (m_audio && !m_nextAudioPts && m_audio->buffered() > 0)
        placeAudio();
    if (m_status == Status::writing && m_video)
        drainVideo();
    if (m_status == Status::writing && m_audio && m_nextAudioPts) {
        if (auto finished = m_audio->finish(); !finished)
            fail(finished.error());
    }
    if (m_status == Status::writing) {
        if (int result = av_write_trailer(m_format.get()); result < 0)
            fail(result, "av_write_trailer");
    }
    if (AVIOContext *io = m_format->pb) {
        avio_flush(io);
        if (io->error < 0)
            fail(io->error, "avio_flush");
    }
    if (m_fd >= 0 && ::fsync(m_fd) != 0 && errno != EINVAL)
        fail(AVERROR(errno), "fsync");
    closeFile();
    if (m_status == Status::writing)
        m_status = Status::completed;
}
