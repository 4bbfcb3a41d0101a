// The FFmpeg media layer over movies made by the tests.
#include "platform/MovieMedia.h"
#include "platform/linux/FfmpegMovieMedia.h"
#include "platform/linux/FfmpegSupport.h"
#include "support/TestMovieWriter.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <QFile>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <gtest/gtest.h>

#include <map>

#include <cerrno>

namespace {
struct MovieMediaTest : ::testing::Test
{
    QTemporaryDir dir;
    std::shared_ptr<MovieMedia> media = std::make_shared<FfmpegMovieMedia>();

    QString movie(const QString &name, const TestMovieRecipe &recipe)
    {
        const QString path = dir.filePath(name);
        const QString error = TestMovieWriter::write(path, recipe);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return path;
    }
};

// The audio packets of a file, in order.
std::vector<QByteArray> audioPackets(const QString &path, AVCodecID *codec = nullptr, int *streams = nullptr)
{
    auto input = Ffmpeg::openInput(path);
    EXPECT_TRUE(input.ok());
    if (!input)
        return {};
    AVFormatContext *c = input->get();
    const int audio = av_find_best_stream(c, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (codec)
        *codec = audio >= 0 ? c->streams[audio]->codecpar->codec_id : AV_CODEC_ID_NONE;
    if (streams)
        *streams = int(c->nb_streams);
    std::vector<QByteArray> packets;
    AVPacket *packet = av_packet_alloc();
    while (av_read_frame(c, packet) >= 0) {
        if (packet->stream_index == audio)
            packets.emplace_back(reinterpret_cast<const char *>(packet->data), packet->size);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return packets;
}

QString majorBrand(const QString &path)
{
    auto input = Ffmpeg::openInput(path);
    const AVDictionaryEntry *entry = input ? av_dict_get(input.value()->metadata, "major_brand", nullptr, 0) : nullptr;
    return entry ? QString::fromUtf8(entry->value) : QString();
}

// The first value of the first quantisation table (the DC step of the luminance table).
int firstQuantisationValue(const QByteArray &jpeg)
{
    const int at = jpeg.indexOf("\xff\xdb");
    return at < 0 ? -1 : static_cast<unsigned char>(jpeg[at + 5]);
}
} // namespace

TEST(FittedSizeTest, LongerSideComesDownToTheLimit)
{
    const struct
    {
        QSize in, out;
    } cases[] = {
        {{800, 600}, {800, 600}},   {{1024, 1024}, {1024, 1024}}, {{2048, 1024}, {1024, 512}},
        {{1920, 1080}, {1024, 576}}, {{5000, 2}, {1024, 1}},       {{2, 5000}, {1, 1024}},
        {{1025, 3}, {1024, 3}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MovieMedia::fittedSize(c.in.width(), c.in.height(), 1024), c.out) << c.in.width() << "x" << c.in.height();
}

TEST(FfmpegErrorTest, SystemErrorsKeepTheirErrnoSoAFullDiskIsRecognised)
{
    const Error full = Ffmpeg::error(AVERROR(ENOSPC), "write");
    EXPECT_EQ(full.domain(), ErrorDomain::posix);
    EXPECT_EQ(full.code(), ENOSPC);
    const Error invalid = Ffmpeg::error(AVERROR_INVALIDDATA, "open");
    EXPECT_EQ(invalid.domain(), ErrorDomain::ffmpeg);
    EXPECT_EQ(invalid.code(), AVERROR_INVALIDDATA);
}

TEST_F(MovieMediaTest, DurationAndVideoTrack)
{
    TestMovieRecipe recipe;
    recipe.seconds = 3.5;
    const QString withVideo = movie(QStringLiteral("v.mov"), recipe);
    recipe.video = false;
    const QString soundOnly = movie(QStringLiteral("a.mov"), recipe);

    EXPECT_DOUBLE_EQ(media->loadDuration(withVideo)->seconds(), 3.5);
    EXPECT_TRUE(media->loadHasVideoTrack(withVideo).value());
    EXPECT_FALSE(media->loadHasVideoTrack(soundOnly).value());
    const auto missing = media->loadDuration(dir.filePath(QStringLiteral("none.mov")));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), Error::posix(ENOENT, missing.error().detail()));
}

TEST_F(MovieMediaTest, AacSoundIsCopiedBitForBitIntoAnM4aFile)
{
    TestMovieRecipe recipe;
    recipe.seconds = 3;
    const QString source = movie(QStringLiteral("m.mov"), recipe);
    const QString audio = dir.filePath(QStringLiteral("audio.m4a"));
    auto session = media->makeAudioExportSession(source);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->exportTo(audio, CancellationToken()).ok());

    AVCodecID codec = AV_CODEC_ID_NONE;
    int streams = 0;
    const auto exported = audioPackets(audio, &codec, &streams);
    EXPECT_EQ(codec, AV_CODEC_ID_AAC);
    EXPECT_EQ(streams, 1);
    EXPECT_EQ(majorBrand(audio), QStringLiteral("M4A "));
    const auto original = audioPackets(source);
    ASSERT_GT(original.size(), 100u);
    EXPECT_TRUE(exported == original);
    EXPECT_EQ(QFile::permissions(audio), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST_F(MovieMediaTest, OtherSoundIsEncodedToAacOfTheSameLength)
{
    TestMovieRecipe recipe;
    recipe.seconds = 3;
    recipe.audio = TestMovieRecipe::Audio::pcm;
    const QString source = movie(QStringLiteral("pcm.mov"), recipe);
    const QString audio = dir.filePath(QStringLiteral("audio.m4a"));
    auto session = media->makeAudioExportSession(source);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->exportTo(audio, CancellationToken()).ok());

    AVCodecID codec = AV_CODEC_ID_NONE;
    audioPackets(audio, &codec);
    EXPECT_EQ(codec, AV_CODEC_ID_AAC);
    EXPECT_NEAR(media->loadDuration(audio)->seconds(), 3.0, 0.05);
}

TEST_F(MovieMediaTest, ExportFailuresCarryTheirCause)
{
    TestMovieRecipe recipe;
    const QString source = movie(QStringLiteral("m.mov"), recipe);
    recipe.audio = TestMovieRecipe::Audio::none;
    EXPECT_EQ(media->makeAudioExportSession(movie(QStringLiteral("silent.mov"), recipe)), nullptr);

    const auto full = media->makeAudioExportSession(source)->exportTo(QStringLiteral("/dev/full"), CancellationToken());
    ASSERT_FALSE(full.ok());
    EXPECT_EQ(full.error().domain(), ErrorDomain::posix);
    EXPECT_EQ(full.error().code(), ENOSPC);

    CancellationToken cancelled;
    cancelled.cancel();
    const auto stopped = media->makeAudioExportSession(source)->exportTo(dir.filePath(QStringLiteral("x.m4a")), cancelled);
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().domain(), ErrorDomain::cancelled);
}

// A movie with a keyframe only at its start: every picture needs decoding forward; times off
// the frame grid get the nearest frame; a time past the end gets an error. A decoder with threads
// gives the very same pictures.
TEST_F(MovieMediaTest, GeneratorFindsTheNearestFrameBetweenKeyframes)
{
    TestMovieRecipe recipe;
    recipe.seconds = 5;
    recipe.keyframeInterval = 250;
    const QString source = movie(QStringLiteral("sparse.mov"), recipe);
    const std::vector<MediaTime> times{MediaTime::fromSeconds(1.04, 600), MediaTime::fromSeconds(1.06, 600),
                                       MediaTime::fromSeconds(3.96, 600), MediaTime::fromSeconds(30, 600)};
    std::map<int, std::vector<QByteArray>> jpegs;
    for (const int threads : {1, 4}) {
        auto generator = media->makeFrameGenerator(source, times, MediaTime{300, 600}, threads);
        const int expected[] = {10, 11, 40};
        for (int i = 0; i < 3; ++i) {
            const auto frame = generator->next();
            ASSERT_TRUE(frame.has_value());
            EXPECT_EQ(frame->requestedTime, times[size_t(i)]);
            ASSERT_TRUE(frame->picture.ok());
            EXPECT_DOUBLE_EQ(frame->picture->actualTime.seconds(), expected[i] / 10.0);
            const MovieImagePtr same = media->downsample(frame->picture->image, 1024);
            EXPECT_EQ(same, frame->picture->image); // already small enough: the image itself
            const auto jpeg = media->encodeJpeg(*same, 0.6);
            ASSERT_TRUE(jpeg.ok());
            jpegs[threads].push_back(*jpeg);
            QFile out(dir.filePath(QStringLiteral("f.jpg")));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(*jpeg);
            out.close();
            EXPECT_EQ(TestMovieWriter::frameNumberOfJpeg(out.fileName()), expected[i]) << threads << " threads";
        }
        const auto past = generator->next();
        ASSERT_TRUE(past.has_value());
        EXPECT_FALSE(past->picture.ok());
        EXPECT_FALSE(generator->next().has_value());
    }
    EXPECT_TRUE(jpegs[1] == jpegs[4]);
}

TEST_F(MovieMediaTest, LargePicturesAreScaledAndEncodedAtQuality60)
{
    TestMovieRecipe recipe;
    recipe.width = 2048;
    recipe.height = 1024;
    recipe.seconds = 2.5;
    const QString source = movie(QStringLiteral("large.mov"), recipe);
    auto generator = media->makeFrameGenerator(source, {MediaTime{1200, 600}}, MediaTime{300, 600});
    auto frame = generator->next();
    ASSERT_TRUE(frame && frame->picture.ok());
    const MovieImagePtr small = media->downsample(frame->picture->image, 1024);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(QSize(small->width(), small->height()), QSize(1024, 512));
    const auto jpeg = media->encodeJpeg(*small, 0.6);
    ASSERT_TRUE(jpeg.ok());
    // libjpeg scales the standard tables by 200 - 2 x 60 percent: the DC step 16 becomes 13.
    EXPECT_EQ(firstQuantisationValue(*jpeg), 13);
    EXPECT_EQ(firstQuantisationValue(media->encodeJpeg(*small, 0.9).value()), 3);
}

TEST_F(MovieMediaTest, UnreadableMoviesGiveErrorsNotPictures)
{
    const QString garbage = dir.filePath(QStringLiteral("garbage.mov"));
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'x'));
    f.close();
    auto generator = media->makeFrameGenerator(garbage, {MediaTime{1200, 600}, MediaTime{2400, 600}}, MediaTime{300, 600});
    for (int i = 0; i < 2; ++i) {
        const auto frame = generator->next();
        ASSERT_TRUE(frame.has_value());
        EXPECT_FALSE(frame->picture.ok());
    }
    EXPECT_EQ(media->makeAudioExportSession(garbage), nullptr);
    EXPECT_FALSE(media->loadHasVideoTrack(garbage).ok());
}

// Colours come out right whichever matrix and range the movie was made with (BT.709 marked, or
// unmarked and taken as BT.601, as screen recorders write; limited or full range; 4:2:0 or 4:4:4),
// scaled or at their own size.
TEST_F(MovieMediaTest, ColoursFollowTheMovieColourMatrixAndRange)
{
    struct Case
    {
        const char *name;
        bool bt709, fullRange, yuv444;
        int width, height;
    };
    const Case cases[] = {
        {"BT.601 limited, scaled", false, false, false, 1280, 720},
        {"BT.709 limited, scaled", true, false, false, 1280, 720},
        {"BT.601 full, scaled", false, true, false, 1280, 720},
        {"BT.601 limited, scaled to an odd height", false, false, false, 1920, 1090},
        {"BT.601 limited, own size", false, false, false, 640, 720},
        {"BT.601 full, own size", false, true, false, 640, 720},
        {"BT.709 limited, own size", true, false, false, 640, 720},
        {"BT.601 limited 4:4:4, scaled", false, false, true, 1280, 720},
    };
    const std::array<int, 3> orange{220, 120, 40};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestMovieRecipe recipe;
        recipe.seconds = 2.5;
        recipe.width = c.width;
        recipe.height = c.height;
        recipe.solidRgb = orange;
        recipe.bt709 = c.bt709;
        recipe.fullRange = c.fullRange;
        recipe.yuv444 = c.yuv444;
        const QString source = movie(QString::fromLatin1(c.name).replace(' ', '_') + QStringLiteral(".mov"), recipe);
        auto frame = media->makeFrameGenerator(source, {MediaTime{1200, 600}}, MediaTime{300, 600})->next();
        ASSERT_TRUE(frame && frame->picture.ok());
        const MovieImagePtr small = media->downsample(frame->picture->image, 1024);
        ASSERT_NE(small, nullptr);
        EXPECT_EQ(QSize(small->width(), small->height()), MovieMedia::fittedSize(c.width, c.height, 1024));
        const std::array<int, 3> colour = TestMovieWriter::centreColourOfJpeg(media->encodeJpeg(*small, 0.6).value());
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(colour[size_t(ch)], orange[size_t(ch)], 6) << "channel " << ch;
    }
}

namespace {
// Overwrites `bytes` at `offset` after the first box of this four-character type.
bool patchBox(const QString &path, const QByteArray &type, int offset, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    const qsizetype at = data.indexOf(type);
    if (at < 0)
        return false;
    data.replace(at + offset, bytes.size(), bytes);
    file.seek(0);
    return file.write(data) == data.size();
}

QByteArray bigEndian32(quint32 value)
{
    const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}
} // namespace

TEST_F(MovieMediaTest, ADamagedHeaderDurationGivesWayToWhatTheStreamsHold)
{
    TestMovieRecipe recipe;
    recipe.seconds = 10;
    // "mvhd", version and flags, creation and modification time, time scale, then the duration.
    for (const quint32 headerDuration : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(headerDuration);
        const QString path = movie(QStringLiteral("header-%1.mov").arg(headerDuration), recipe);
        ASSERT_TRUE(patchBox(path, "mvhd", 20, bigEndian32(headerDuration)));
        const auto duration = media->loadDuration(path);
        ASSERT_TRUE(duration.ok()) << duration.error().description().toStdString();
        EXPECT_NEAR(duration->seconds(), 10.0, 0.2);
    }
}

TEST_F(MovieMediaTest, ADamagedSampleTableIsADamagedMovieNotOutOfMemory)
{
    TestMovieRecipe recipe;
    recipe.seconds = 2;
    const QString path = movie(QStringLiteral("table.mov"), recipe);
    // "stts", version and flags, then the number of entries: far more than any movie has.
    ASSERT_TRUE(patchBox(path, "stts", 8, bigEndian32(0xFFFFFFF0u)));
    const auto duration = media->loadDuration(path);
    ASSERT_FALSE(duration.ok());
    EXPECT_EQ(duration.error().domain(), ErrorDomain::ffmpeg) << duration.error().description().toStdString();
    EXPECT_EQ(duration.error().code(), AVERROR_INVALIDDATA);
    EXPECT_FALSE(media->loadHasVideoTrack(path).ok());
}
