/*
 * write() builds a QuickTime file from a TestMovieRecipe. It opens the muxer, sets up an x264
 * video encoder and an AAC or PCM audio encoder as asked, then interleaves generated frames by
 * time, passing each through drain() to the muxer, and flushes both encoders before the trailer.
 * Video frames carry their number as the grid (paintFrameNumber) or one colour (paintSolid), and
 * audio is a 440 Hz sine. frameNumberOf reads the grid back from grey pixels, and the JPEG helpers
 * decode with TurboJPEG before reading.
 */
#include "support/TestMovieWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <turbojpeg.h>

#include <QFile>

#include <cmath>
#include <memory>
#include <vector>

namespace {
// Pairs the step that failed with FFmpeg's text for the error code, as "step: reason".
QString describe(int code, const char *what)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(text));
}

// One encoder and its output stream; the destructor frees only the encoder context, since the
// stream belongs to the format context.
struct Track
{
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    ~Track() { avcodec_free_context(&codec); }
};

// Each luma pixel takes the bit of its grid cell. At 320 x 240, pixel (100, 70) lies in column
// 100*4/320 = 1 and row 70*4/240 = 1, so it shows bit 1*4+1 = 5: 235 (limited-range white) if set,
// 16 (black) if not. Chroma is a neutral 128, over half-size planes rounded up for odd sizes
// unless the frame is 4:4:4.
void paintFrameNumber(AVFrame *frame, int number, bool yuv444)
{
    const int w = frame->width, h = frame->height;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int bit = (y * TestMovieWriter::gridSize / h) * TestMovieWriter::gridSize + x * TestMovieWriter::gridSize / w;
            frame->data[0][y * frame->linesize[0] + x] = ((number >> bit) & 1) ? 235 : 16;
        }
    }
    const int cw = yuv444 ? w : (w + 1) / 2, ch = yuv444 ? h : (h + 1) / 2;
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < ch; ++y)
            std::fill_n(frame->data[plane] + y * frame->linesize[plane], cw, 128);
}

// Converts RGB to Y'CbCr with BT.709 or BT.601 weights, scaled to limited range (219 steps of luma
// from 16, 224 of chroma) or full range. For red (255, 0, 0) in BT.601 limited range: y = 76.245,
// Y = 16 + 219*76.245/255 ≈ 81, Cb = 128 + 224*(0-76.245)/1.772/255 ≈ 90, and Cr = 128 +
// 224*(255-76.245)/1.402/255 ≈ 240.
void paintSolid(AVFrame *frame, const std::array<int, 3> &rgb, bool bt709, bool fullRange, bool yuv444)
{
    const double kr = bt709 ? 0.2126 : 0.299, kb = bt709 ? 0.0722 : 0.114;
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    const double luma = fullRange ? 255 : 219, chroma = fullRange ? 255 : 224, black = fullRange ? 0 : 16;
    const int values[3] = {int(std::lround(black + luma * y / 255)),
                           int(std::lround(128 + chroma * (b - y) / (2 * (1 - kb)) / 255)),
                           int(std::lround(128 + chroma * (r - y) / (2 * (1 - kr)) / 255))};
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 || yuv444 ? frame->width : (frame->width + 1) / 2;
        const int h = plane == 0 || yuv444 ? frame->height : (frame->height + 1) / 2;
        for (int row = 0; row < h; ++row)
            std::fill_n(frame->data[plane] + row * frame->linesize[plane], w, values[plane]);
    }
}

// Sends one frame, or null to start flushing, then writes every packet the encoder has ready,
// stopping at EAGAIN (it needs more input) or EOF (it is fully flushed). Returns empty or the
// first error.
QString drain(AVFormatContext *output, Track &track, AVFrame *frame)
{
    if (const int r = avcodec_send_frame(track.codec, frame); r < 0)
        return describe(r, "send frame");
    AVPacket *packet = av_packet_alloc();
    QString error;
    for (;;) {
        const int r = avcodec_receive_packet(track.codec, packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            break;
        if (r < 0) {
            error = describe(r, "receive packet");
            break;
        }
        if (packet->duration == 0 && track.codec->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1; // one frame: the track then ends after its last frame
        // Packets come stamped in the encoder's time base (1/fps or 1/44100). The muxer may change
        // the stream's time base when it writes the header, so they are rescaled.
        av_packet_rescale_ts(packet, track.codec->time_base, track.stream->time_base);
        packet->stream_index = track.stream->index;
        if (const int w = av_interleaved_write_frame(output, packet); w < 0) {
            error = describe(w, "write packet");
            break;
        }
    }
    av_packet_free(&packet);
    return error;
}
} // namespace

QString TestMovieWriter::write(const QString &path, const TestMovieRecipe &recipe)
{
    av_log_set_level(AV_LOG_ERROR);
    const QByteArray file = QFile::encodeName(path);
    AVFormatContext *output = nullptr;
    if (const int r = avformat_alloc_output_context2(&output, nullptr, "mov", file.constData()); r < 0)
        return describe(r, "muxer");
    // From here on, every return frees the context, and the file once it is opened.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext *)> outputOwner(output, [](AVFormatContext *c) {
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    });

    Track video, audio;
    if (recipe.video) {
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        video.codec = avcodec_alloc_context3(codec);
        video.codec->width = recipe.width;
        video.codec->height = recipe.height;
        video.codec->pix_fmt = recipe.yuv444 ? AV_PIX_FMT_YUV444P : AV_PIX_FMT_YUV420P;
        video.codec->time_base = {1, recipe.fps};
        video.codec->framerate = {recipe.fps, 1};
        video.codec->gop_size = recipe.keyframeInterval;
        video.codec->max_b_frames = recipe.bFrames ? 2 : 0;
        video.codec->thread_count = 2;
        if (recipe.bt709) {
            video.codec->colorspace = AVCOL_SPC_BT709;
            video.codec->color_primaries = AVCOL_PRI_BT709;
            video.codec->color_trc = AVCOL_TRC_BT709;
            video.codec->color_range = AVCOL_RANGE_MPEG;
        }
        // Checked after the BT.709 block, so full range overrides its limited-range tag; without
        // bt709, only the range is marked.
        if (recipe.fullRange)
            video.codec->color_range = AVCOL_RANGE_JPEG;
        // Formats flagged for global headers need the flag set before the encoder opens.
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(video.codec->priv_data, "preset", recipe.bFrames ? "veryfast" : "ultrafast", 0);
        // The grid changes on every frame, so scene-cut detection is off and keyframes fall only
        // at the gop interval.
        av_opt_set(video.codec->priv_data, "x264-params", "scenecut=0", 0);
        if (const int r = avcodec_open2(video.codec, codec, nullptr); r < 0)
            return describe(r, "open x264");
        video.stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_from_context(video.stream->codecpar, video.codec);
        // Asks for the encoder's time base; the muxer may pick another, which drain() rescales to.
        video.stream->time_base = video.codec->time_base;
    }
    if (recipe.audio != TestMovieRecipe::Audio::none) {
        const bool aac = recipe.audio == TestMovieRecipe::Audio::aac;
        const AVCodec *codec = avcodec_find_encoder(aac ? AV_CODEC_ID_AAC : AV_CODEC_ID_PCM_S16LE);
        audio.codec = avcodec_alloc_context3(codec);
        audio.codec->sample_fmt = aac ? AV_SAMPLE_FMT_FLTP : AV_SAMPLE_FMT_S16;
        audio.codec->sample_rate = 44100;
        av_channel_layout_default(&audio.codec->ch_layout, 1);
        audio.codec->bit_rate = 64000;
        audio.codec->time_base = {1, 44100};
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            audio.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (const int r = avcodec_open2(audio.codec, codec, nullptr); r < 0)
            return describe(r, "open audio encoder");
        audio.stream = avformat_new_stream(output, nullptr);
        avcodec_parameters_from_context(audio.stream->codecpar, audio.codec);
        audio.stream->time_base = audio.codec->time_base;
    }
    if (const int r = avio_open(&output->pb, file.constData(), AVIO_FLAG_WRITE); r < 0)
        return describe(r, "open file");
    AVDictionary *options = nullptr;
    // With faststart the muxer moves the index in front of the media data when it finishes the
    // file.
    if (recipe.audioFirst)
        av_dict_set(&options, "movflags", "faststart", 0);
    const int header = avformat_write_header(output, &options);
    av_dict_free(&options);
    if (header < 0)
        return describe(header, "header");

    // For example, 5 s at 10 fps gives 50 frames, and at 44100 Hz gives 220500 samples.
    const int frames = int(std::lround(recipe.seconds * recipe.fps));
    const int samples = int(std::lround(recipe.seconds * 44100));
    // The AAC encoder sets a frame size when opened; PCM reports none, so it is fed 1024 samples
    // at a time.
    const int audioChunk = audio.codec && audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024;
    int nextFrame = 0, nextSample = 0;
    AVFrame *frame = av_frame_alloc();
    QString error;
    // Each turn emits the track that is behind in time; a finished or absent track counts as 1e9
    // s, so the other one wins. Ties go to video. At 10 fps with 1024-sample chunks, frame 0 goes
    // first, then audio chunks at 0, 0.023, 0.046, 0.070 and 0.093 s, then frame 1 at 0.1 s.
    while (error.isEmpty() && ((video.codec && nextFrame < frames) || (audio.codec && nextSample < samples))) {
        const double videoTime = video.codec && nextFrame < frames ? double(nextFrame) / recipe.fps : 1e9;
        const double audioTime = audio.codec && nextSample < samples ? double(nextSample) / 44100 : 1e9;
        // Resets the frame so that new buffers are sized for this turn's kind of data.
        av_frame_unref(frame);
        if (videoTime <= audioTime) {
            frame->format = video.codec->pix_fmt;
            frame->width = recipe.width;
            frame->height = recipe.height;
            av_frame_get_buffer(frame, 0);
            if (recipe.solidRgb)
                paintSolid(frame, *recipe.solidRgb, recipe.bt709, recipe.fullRange, recipe.yuv444);
            else
                paintFrameNumber(frame, nextFrame, recipe.yuv444);
            // The timestamp counts frames, because the video time base is 1/fps.
            frame->pts = nextFrame++;
            error = drain(output, video, frame);
        } else {
            // The last chunk can be shorter: 220500 samples make 215 full chunks of 1024 and a
            // final one of 340.
            const int n = std::min(audioChunk, samples - nextSample);
            frame->format = audio.codec->sample_fmt;
            frame->sample_rate = 44100;
            frame->nb_samples = n;
            av_channel_layout_copy(&frame->ch_layout, &audio.codec->ch_layout);
            av_frame_get_buffer(frame, 0);
            for (int i = 0; i < n; ++i) {
                // A 440 Hz sine at 0.3 of full scale, its phase counted over the whole track so
                // that chunks join without a break. The stream is mono, so only plane 0 is
                // written: float for AAC, 16-bit for PCM.
                const double v = 0.3 * std::sin(2 * M_PI * 440 * (nextSample + i) / 44100.0);
                if (frame->format == AV_SAMPLE_FMT_FLTP)
                    reinterpret_cast<float *>(frame->data[0])[i] = float(v);
                else
                    reinterpret_cast<int16_t *>(frame->data[0])[i] = int16_t(v * 32767);
            }
            // The timestamp counts samples, because the audio time base is 1/44100.
            frame->pts = nextSample;
            nextSample += n;
            error = drain(output, audio, frame);
        }
    }
    av_frame_free(&frame);
    // Null frames flush the encoders, which may hold frames back until then.
    if (error.isEmpty() && video.codec)
        error = drain(output, video, nullptr);
    if (error.isEmpty() && audio.codec)
        error = drain(output, audio, nullptr);
    if (!error.isEmpty())
        return error;
    if (const int r = av_write_trailer(output); r < 0)
        return describe(r, "trailer");
    return {};
}

// Samples the centre of each grid cell. At width 320, cell column 1 is read at x = (1*2+1)*320/8 =
// 120. A value from 97 to 159 rejects the picture, 160 and above is a set bit, and pictures
// smaller than the grid give -1.
int TestMovieWriter::frameNumberOf(const unsigned char *grey, int width, int height, int stride)
{
    if (width < gridSize || height < gridSize)
        return -1;
    int number = 0;
    for (int bit = 0; bit < gridSize * gridSize; ++bit) {
        const int x = (bit % gridSize * 2 + 1) * width / (gridSize * 2);
        const int y = (bit / gridSize * 2 + 1) * height / (gridSize * 2);
        const int value = grey[y * stride + x];
        if (value > 96 && value < 160)
            return -1; // neither black nor white: not one of our frames
        if (value >= 160)
            number |= 1 << bit;
    }
    return number;
}

// If the file cannot be opened, width and height are left untouched. Otherwise they are set even
// when decoding fails, which still returns -1.
int TestMovieWriter::frameNumberOfJpeg(const QString &path, int *width, int *height)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QByteArray bytes = file.readAll();
    tjhandle decompressor = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    auto *data = reinterpret_cast<unsigned char *>(bytes.data());
    int number = -1;
    if (tjDecompressHeader3(decompressor, data, bytes.size(), &w, &h, &subsampling, &colourspace) == 0) {
        std::vector<unsigned char> grey(size_t(w) * h);
        // A pitch of w packs the grey rows with no padding, so the stride passed on is w too.
        if (tjDecompress2(decompressor, data, bytes.size(), grey.data(), w, w, h, TJPF_GRAY, 0) == 0)
            number = frameNumberOf(grey.data(), w, h, w);
    }
    tjDestroy(decompressor);
    if (width)
        *width = w;
    if (height)
        *height = h;
    return number;
}

// Decodes to packed RGB and takes the pixel at (w/2, h/2); bytes that do not decode give {-1, -1,
// -1}. At 320 x 240 that pixel starts at byte (120*320 + 160)*3 = 115680.
std::array<int, 3> TestMovieWriter::centreColourOfJpeg(const QByteArray &jpeg)
{
    tjhandle decompressor = tjInitDecompress();
    auto *data = reinterpret_cast<unsigned char *>(const_cast<char *>(jpeg.data()));
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    std::array<int, 3> colour{-1, -1, -1};
    if (tjDecompressHeader3(decompressor, data, jpeg.size(), &w, &h, &subsampling, &colourspace) == 0) {
        std::vector<unsigned char> rgb(size_t(w) * h * 3);
        if (tjDecompress2(decompressor, data, jpeg.size(), rgb.data(), w, w * 3, h, TJPF_RGB, 0) == 0) {
            const size_t at = (size_t(h / 2) * w + w / 2) * 3;
            colour = {rgb[at], rgb[at + 1], rgb[at + 2]};
        }
    }
    tjDestroy(decompressor);
    return colour;
}
