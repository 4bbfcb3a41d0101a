#include "platform/linux/FfmpegMovieWriter.h"
#include "support/MovieProbe.h"

#include <QFile>
#include <QRect>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace {
constexpr int64_t second = 1'000'000'000;
constexpr int64_t frameNs = second / 30;

struct FfmpegMovieWriterTest : ::testing::Test
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("lumko-writer.mov"));

    std::unique_ptr<MovieWriter> open(int width, int height)
    {
        auto created = FfmpegMovieWriter::create(path);
        EXPECT_TRUE(std::holds_alternative<std::unique_ptr<MovieWriter>>(created));
        auto writer = std::get<std::unique_ptr<MovieWriter>>(std::move(created));
        EXPECT_TRUE(writer->addVideoInput({width, height}));
        EXPECT_TRUE(writer->addAudioInput({}));
        EXPECT_TRUE(writer->startWriting());
        return writer;
    }

    static VideoFrame frame(int width, int height, int64_t pts, uint32_t bgra)
    {
        auto pixels = std::make_shared<std::vector<uint32_t>>(size_t(width) * height, bgra);
        VideoFrame f;
        f.width = width;
        f.height = height;
        f.stride = width * 4;
        f.pixels = reinterpret_cast<const uint8_t *>(pixels->data());
        f.storage = pixels;
        f.ptsNs = pts;
        return f;
    }

    // 20 ms of a 440 Hz tone (or silence) at 44.1 kHz, mono float.
    static AudioBuffer tone(int64_t pts, int64_t firstSample, float amplitude)
    {
        std::vector<float> samples(882);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = amplitude * float(std::sin(2 * M_PI * 440 * double(firstSample + int64_t(i)) / 44100));
        AudioBuffer b;
        b.format = AudioFormat::float32(1, 44100);
        b.data = QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 4));
        b.ptsNs = pts;
        return b;
    }
};
} // namespace

TEST_F(FfmpegMovieWriterTest, WritesAPrivateReadableMovieWithKeyframesEveryTwoSecondsAndPlacedAudio)
{
    const int64_t start = 50 * second;
    auto writer = open(320, 240);
    writer->startSession(start);
    // 2.5 s of frames; the microphone starts 100 ms into the movie and runs to the end.
    for (int i = 0; i < 75; ++i)
        writer->appendVideo(frame(320, 240, start + i * frameNs, i < 40 ? 0xffff0000u : 0xff00ff00u));
    for (int64_t k = 0; k < 120; ++k)
        writer->appendAudio(tone(start + second / 10 + k * 20'000'000, k * 882, 0.5f));
    writer->markAsFinished(MovieWriter::Track::video);
    writer->markAsFinished(MovieWriter::Track::audio);
    writer->finishWriting();
    ASSERT_EQ(writer->status(), MovieWriter::Status::completed);

    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const auto info = MovieProbe::info(path);
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.videoFrames, 75);
    EXPECT_NEAR(info.videoDuration, 2.5, 0.05);
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_NEAR(info.audioStart, 0.0, 0.001); // the 100 ms before the first sample are silence
    EXPECT_NEAR(info.audioBitRate, 64000, 16000);

    const auto frames = MovieProbe::frameMeans(path, QRect(0, 0, 320, 240));
    ASSERT_EQ(frames.size(), 75u);
    std::vector<double> keyframes;
    for (const auto &f : frames) {
        if (f.keyframe)
            keyframes.push_back(f.time);
    }
    EXPECT_EQ(keyframes, (std::vector<double>{0.0, 2.0}));
    EXPECT_GT(frames[10].mean.red(), 200); // 0xAARRGGBB in memory order B, G, R, A
    EXPECT_GT(frames[60].mean.green(), 200);
}

TEST_F(FfmpegMovieWriterTest, OddSizesArePaddedAndLostAudioBecomesSilence)
{
    const int64_t start = 0;
    auto writer = open(321, 241);
    writer->startSession(start);
    for (int i = 0; i < 45; ++i)
        writer->appendVideo(frame(321, 241, start + i * frameNs, 0xff808080u));
    // 0.6 s of tone, 0.3 s lost, 0.5 s more.
    for (int64_t k = 0; k < 30; ++k)
        writer->appendAudio(tone(start + k * 20'000'000, k * 882, 0.5f));
    for (int64_t k = 45; k < 70; ++k)
        writer->appendAudio(tone(start + k * 20'000'000, k * 882, 0.5f));
    writer->finishWriting();
    ASSERT_EQ(writer->status(), MovieWriter::Status::completed);

    const auto info = MovieProbe::info(path);
    EXPECT_EQ(info.width, 322);
    EXPECT_EQ(info.height, 242);
    int rate = 0;
    double audioStart = 0;
    const auto samples = MovieProbe::audioSamples(path, &rate, &audioStart);
    ASSERT_EQ(rate, 44100);
    const auto at = [&](double t) { return size_t((t - audioStart) * rate); };
    EXPECT_GT(MovieProbe::rms(samples, at(0.2), at(0.5)), 0.2);
    EXPECT_LT(MovieProbe::rms(samples, at(0.65), at(0.85)), 0.02); // the gap stays in its place
    EXPECT_GT(MovieProbe::rms(samples, at(1.0), at(1.3)), 0.2);
}

TEST_F(FfmpegMovieWriterTest, EveryHoleInTheAudioStampsBecomesSilenceInItsPlace)
{
    struct Case
    {
        const char *name;
        std::vector<std::pair<double, double>> tones; // from, to (seconds); 20 ms buffers
    };
    const Case cases[] = {
        {"before the track is placed", {{0.0, 0.2}, {0.46, 1.2}}},
        {"of 40 ms", {{0.0, 0.8}, {0.84, 1.5}}},
        {"of 5 s", {{0.0, 0.8}, {5.8, 6.5}}},
        // A microphone slower to start than the screen: the track still starts with the movie.
        {"before the first sample, of 20 ms", {{0.02, 1.0}}},
        {"before the first sample, of 2 s", {{2.0, 3.0}}},
        {"before the first sample and before the track is placed", {{1.0, 1.2}, {1.46, 2.2}}},
        // No sound at all: no audio track, as before any of this.
        {"of the whole recording", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".mov"));
        auto writer = open(64, 64);
        writer->startSession(0);
        const double end = c.tones.empty() ? 1.0 : c.tones.back().second;
        for (int i = 0; i * frameNs < int64_t(end * second); ++i)
            writer->appendVideo(frame(64, 64, i * frameNs, 0xff808080u));
        for (const auto &[from, to] : c.tones) {
            for (int64_t k = std::llround(from * 50); k < std::llround(to * 50); ++k)
                writer->appendAudio(tone(k * 20'000'000, k * 882, 0.5f));
        }
        writer->finishWriting();
        ASSERT_EQ(writer->status(), MovieWriter::Status::completed);
        if (c.tones.empty()) {
            EXPECT_EQ(MovieProbe::info(path).audioStreams, 0);
            continue;
        }

        int rate = 0;
        double audioStart = -1;
        const auto samples = MovieProbe::audioSamples(path, &rate, &audioStart);
        ASSERT_EQ(rate, 44100);
        EXPECT_NEAR(audioStart, 0.0, 1.0 / rate) << "the audio starts with the movie";
        const auto at = [&](double t) { return size_t(std::max(0.0, (t - audioStart) * rate)); };
        // Each stretch of tone is where its stamps say, to the sample: in phase with the tone's
        // own clock (a shift of a millisecond puts a 440 Hz tone out of phase).
        for (const auto &[from, to] : c.tones) {
            double error = 0;
            const size_t first = at(from + 0.05), last = at(std::min(to - 0.05, from + 0.3));
            ASSERT_LT(last, samples.size());
            for (size_t i = first; i < last; ++i) {
                const double t = audioStart + double(i) / rate;
                error += std::pow(samples[i] - 0.5 * std::sin(2 * M_PI * 440 * t), 2);
            }
            EXPECT_LT(std::sqrt(error / double(last - first)), 0.1) << "the tone from " << from << " s";
        }
        // Every hole long enough to measure is silent: the one before the first tone, and the ones
        // between tones.
        double holeFrom = 0;
        for (const auto &[from, to] : c.tones) {
            if (from - holeFrom >= 0.2) {
                EXPECT_LT(MovieProbe::rms(samples, at(holeFrom + 0.05), at(from - 0.05)), 0.02) << "before " << from;
            }
            holeFrom = to;
        }
    }
}

TEST_F(FfmpegMovieWriterTest, FramesThatSayWhatChangedDecodeToThePicturesOfWholeFrames)
{
    // On an odd size, a square moves over a still background across macroblock edges and a small
    // mark runs along the right and bottom edges, beside the padding. One frame of the source is
    // lost on the way, so the frame after it does not follow the last one written.
    const int width = 321, height = 241;
    const auto square = [](int i) { return QRect(13 + 5 * i, 9 + 3 * i, 21, 19); };
    const auto mark = [&](int i) {
        return i < 22 ? QRect(width - 3, 7 * i, 3, 5) : QRect(width - 1 - 9 * (i - 22), height - 2, 5, 2);
    };
    const auto picture = [&](int i, bool describe, uint64_t sequence) {
        VideoFrame f = frame(width, height, 0, 0xff2060a0u);
        auto *pixels = const_cast<uint32_t *>(reinterpret_cast<const uint32_t *>(f.pixels));
        const auto paint = [&](const QRect &r, uint32_t bgra) {
            const QRect inside = r.intersected(QRect(0, 0, width, height));
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                std::fill(pixels + y * width + inside.left(), pixels + y * width + inside.right() + 1, bgra);
        };
        paint(square(i), 0xffe0c040u + uint32_t(i));
        paint(mark(i), 0xfff0f0f0u);
        f.sequence = sequence;
        if (describe && i > 0)
            f.changed = std::vector<QRect>{square(i - 1), square(i), mark(i - 1), mark(i)};
        return f;
    };
    const auto write = [&](const QString &file, bool describe) {
        path = file;
        auto writer = open(width, height);
        writer->startSession(0);
        for (int i = 0; i < 45; ++i) {
            if (i == 20)
                continue; // lost before the writer
            VideoFrame f = picture(i, describe, uint64_t(i + 1));
            f.ptsNs = i * frameNs;
            writer->appendVideo(f);
        }
        writer->markAsFinished(MovieWriter::Track::video);
        writer->markAsFinished(MovieWriter::Track::audio);
        writer->finishWriting();
        EXPECT_EQ(writer->status(), MovieWriter::Status::completed);
        return MovieProbe::pictures(file);
    };
    const auto whole = write(dir.filePath(QStringLiteral("whole.mov")), false);
    const auto described = write(dir.filePath(QStringLiteral("described.mov")), true);
    ASSERT_EQ(whole.size(), 44u);
    ASSERT_EQ(described.size(), whole.size());
    // A macroblock wrongly taken as unchanged keeps stale pixels (far off); coding may differ a little.
    int worst = 0;
    for (size_t n = 0; n < whole.size(); ++n) {
        for (int y = 0; y < whole[n].height(); ++y) {
            const uchar *a = whole[n].constScanLine(y);
            const uchar *b = described[n].constScanLine(y);
            for (int x = 0; x < whole[n].width() * 3; ++x)
                worst = std::max(worst, std::abs(int(a[x]) - int(b[x])));
        }
    }
    EXPECT_LE(worst, 8);
    const QImage &last = described.back();
    EXPECT_GT(QColor(last.pixel(square(44).center())).red(), 200);
    EXPECT_GT(QColor(last.pixel(mark(44).center())).blue(), 200);
}

TEST_F(FfmpegMovieWriterTest, NeverOpensAnExistingFile)
{
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("not yours");
    existing.close();
    auto created = FfmpegMovieWriter::create(path);
    ASSERT_TRUE(std::holds_alternative<Error>(created));
    EXPECT_EQ(std::get<Error>(created), Error::posix(EEXIST));
    EXPECT_EQ(QFile(path).size(), 9);
}
