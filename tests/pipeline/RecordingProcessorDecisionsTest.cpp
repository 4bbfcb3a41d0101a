// The processor's decisions over a scripted media layer: failed pictures, numbering, errors
// passed through or wrapped, log lines.
#include "support/FakeMovieMedia.h"
#include "support/Listed.h"
#include "support/ProcessorTestBed.h"

#include <QFile>

namespace {
using Kind = ProcessingError::Kind;

// Fixture that runs a RecordingProcessor over a FakeMovieMedia whose failures each test scripts
// before calling run; tests that only change fields of media use processor, and those that replace
// the pointer build a fresh processor over the new object.
struct RecordingProcessorDecisionsTest : ProcessorTestBed
{
    std::shared_ptr<FakeMovieMedia> media = std::make_shared<FakeMovieMedia>();
    RecordingProcessor processor{media};
    QString moviePath = QStringLiteral("/nonexistent/movie.mov"); // never opened by the fake

    // Reads a whole file and gives an empty array when it cannot be opened, so a missing frame
    // shows up as a failed comparison.
    QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
} // namespace

TEST_F(RecordingProcessorDecisionsTest, FailedPicturesAreLoggedAndSkippedWithoutGapsInTheNumbers)
{
    media->duration = MediaTime{1200 * 6, 1200}; // 6 s: pictures for 2, 4 and 6 s
    media->failingEncodes = {1};                 // the second picture cannot be encoded

    // Samples at 2, 4 and 6 s are indices 0, 1 and 2; dropping index 1 leaves two frames numbered
    // 0 and 1, the second holding picture 2.
    const auto result = run(processor, moviePath);
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result->frames.size(), 2);
    EXPECT_EQ(result->frames[0].index, 0);
    EXPECT_EQ(result->frames[1].index, 1);
    EXPECT_TRUE(result->frames[1].url.endsWith(QStringLiteral("/frame-001.jpg")));
    EXPECT_EQ(contents(result->frames[1].url), "picture 2"); // holds the third sampled picture
    EXPECT_DOUBLE_EQ(result->frames[1].timestamp.seconds(), 6.1); // the actual time, not the requested one
    // No frame-002.jpg is written, because names follow the pictures kept, not the sample index.
    EXPECT_FALSE(QFile::exists(result->workingDirectory + QStringLiteral("/frame-002.jpg")));
    // The error line names sample index 1, not a frame number.
    EXPECT_EQ(processingLines(LogLevel::error), QStringList{QStringLiteral("JPEG encode failed at index 1")});
    EXPECT_TRUE(processingLines(LogLevel::info)
                    .contains(QStringLiteral("extracted 2 frames (first=frame-000.jpg, last=frame-001.jpg)")));
}

TEST_F(RecordingProcessorDecisionsTest, LanesSideBySideKeepTheOrderAndTheNumbering)
{
    media->duration = MediaTime{24, 1}; // twelve pictures, 2 to 24 s
    // Pictures 0 and 5 are not produced and 6 and 11 are not encoded, leaving 1, 2, 3, 4, 7, 8, 9
    // and 10, which each lane count must number 0 to 7 in sample order.
    media->failingPictures = {0, 5};
    media->failingEncodes = {6, 11};
    for (const int lanes : {1, 3, 5}) {
        // The second argument is the lane count; each count gets its own processor over the same
        // scripted media.
        RecordingProcessor parallel(media, lanes);
        const auto result = run(parallel, moviePath);
        ASSERT_TRUE(result.ok()) << lanes;
        const QList<int> pictures{1, 2, 3, 4, 7, 8, 9, 10};
        ASSERT_EQ(result->frames.size(), pictures.size()) << lanes;
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(result->frames[i].index, i);
            EXPECT_TRUE(result->frames[i].url.endsWith(QString::asprintf("/frame-%03d.jpg", int(i))));
            EXPECT_EQ(contents(result->frames[i].url), "picture " + QByteArray::number(pictures[i])) << lanes;
        }
    }
}

TEST_F(RecordingProcessorDecisionsTest, OneMissingPictureHasItsOwnLineAndMoreMakeOneSummary)
{
    // One missing picture is reported with its own reason; two or more fold into one count naming
    // the times of the first and last missing samples.
    const struct
    {
        const char *name;
        std::function<void(FakeMovieMedia &)> setUp;
        QStringList lines;
    } cases[] = {
        {"one picture not generated", [](FakeMovieMedia &m) { m.failingPictures = {0}; },
         {QStringLiteral("image generation failed at 2.00s: <private>")}},
        {"one picture not scaled", [](FakeMovieMedia &m) { m.failingDownsamples = {2}; },
         {QStringLiteral("downsample failed at index 2")}},
        {"two kinds of failure", [](FakeMovieMedia &m) {
             m.failingPictures = {0};
             // Index 0 is the 2 s sample and index 2 the 6 s one, which gives first at 2.00s and
             // last at 6.00s out of 4 samples.
             m.failingDownsamples = {2};
         },
         {QStringLiteral("2 of 4 frames missing (first at 2.00s, last at 6.00s)")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new media object and processor per case, so failures scripted by an earlier case do
        // not carry over.
        media = std::make_shared<FakeMovieMedia>();
        media->duration = MediaTime{8, 1}; // 2, 4, 6, 8 s
        c.setUp(*media);
        RecordingProcessor fresh(media);
        {
            // lines is cleared under linesMutex, the lock that guards it, so processingLines sees
            // only this case's run.
            std::lock_guard lock(linesMutex);
            lines.clear();
        }
        const auto result = run(fresh, moviePath);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(processingLines(LogLevel::error), c.lines);
    }
}

TEST_F(RecordingProcessorDecisionsTest, ThousandsOfMissingPicturesMakeOneLogLine)
{
    media->duration = MediaTime{2 * 3000, 1}; // 3,000 sample times
    QSet<int> failing;
    // Indices 1 to 2999 fail, keeping index 0 at 2 s; the first missing is index 1 at 4 s, the
    // last index 2999 at 6000 s.
    for (int i = 1; i < 3000; ++i)
        failing.insert(i);
    media->failingPictures = failing;
    const auto result = run(processor, moviePath);
    ASSERT_TRUE(result.ok());
    // The one surviving frame and a single error line for 2999 failures: the log does not grow
    // with the number of missing pictures.
    EXPECT_EQ(result->frames.size(), 1);
    EXPECT_EQ(processingLines(LogLevel::error),
              QStringList{QStringLiteral("2999 of 3000 frames missing (first at 4.00s, last at 6000.00s)")});
}

TEST_F(RecordingProcessorDecisionsTest, NoPictureAtAllFailsAndRemovesTheWorkingDirectory)
{
    // The fake's default duration gives four samples at 2, 4, 6 and 8 s, so all four failing
    // leaves no frame to keep.
    media->failingPictures = {0, 1, 2, 3};
    const auto result = run(processor, moviePath);
    ASSERT_FALSE(result.ok());
    // With no frame at all the run fails as frameEncodingFailed with no underlying error, although
    // the pictures failed in generation.
    EXPECT_EQ(std::get<ProcessingError>(result.error()), (ProcessingError{Kind::frameEncodingFailed, std::nullopt, 0}));
    // The working directory made for the run is removed on this failure.
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(processingLines(LogLevel::error), QStringList{QStringLiteral("4 of 4 frames missing (first at 2.00s, last at 8.00s)")});
}

// Which error leaves for each failure of the media layer, and that the working directory goes.
TEST_F(RecordingProcessorDecisionsTest, MediaFailuresBecomeTheirErrors)
{
    const Error loadError(ErrorDomain::ffmpeg, -5, QStringLiteral("cannot read"));
    const Error diskFull = Error::posix(ENOSPC);
    // expected holds either a media Error passed through or a ProcessingError; labels are the
    // progress labels sent before the failure.
    struct Case
    {
        const char *name;
        std::function<void(FakeMovieMedia &)> setUp;
        RunError expected;
        QStringList labels;
    };
    const QStringList saving{QStringLiteral("Saving your narration…")};
    const QStringList capturing{QStringLiteral("Saving your narration…"), QStringLiteral("Capturing key moments…")};
    // Duration failures come before any label, export failures after the first, and video failures
    // after both, which fixes the order: read the duration, export the audio, then look for video;
    // the export's own error stays as the underlying cause, and 1.999 s passes the duration check
    // but yields no sample time, so its emptyRecording comes after both labels.
    const Case cases[] = {
        {"duration unreadable", [&](FakeMovieMedia &m) { m.duration = fail(loadError); }, loadError, {}},
        {"duration zero", [](FakeMovieMedia &m) { m.duration = MediaTime{0, 600}; },
         ProcessingError{Kind::emptyRecording, std::nullopt, 0}, {}},
        {"duration not a number", [](FakeMovieMedia &m) { m.duration = MediaTime{0, 0}; },
         ProcessingError{Kind::emptyRecording, std::nullopt, 0}, {}},
        {"duration negative", [](FakeMovieMedia &m) { m.duration = MediaTime{-5, 1}; },
         ProcessingError{Kind::emptyRecording, std::nullopt, 0}, {}},
        {"no export session", [](FakeMovieMedia &m) { m.exportSetupFails = true; },
         ProcessingError{Kind::audioExportSetupFailed, std::nullopt, 0}, saving},
        {"export fails", [&](FakeMovieMedia &m) { m.exportError = diskFull; },
         ProcessingError{Kind::audioExportFailed, diskFull, 0}, saving},
        {"video tracks unreadable", [&](FakeMovieMedia &m) { m.hasVideo = fail(loadError); }, loadError, capturing},
        {"no video track", [](FakeMovieMedia &m) { m.hasVideo = false; },
         ProcessingError{Kind::noVideoTrack, std::nullopt, 0}, capturing},
        {"shorter than the first sample", [](FakeMovieMedia &m) { m.duration = MediaTime{1999, 1000}; },
         ProcessingError{Kind::emptyRecording, std::nullopt, 0}, capturing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        media = std::make_shared<FakeMovieMedia>();
        c.setUp(*media);
        RecordingProcessor fresh(media);
        labels.clear();
        const auto result = run(fresh, moviePath);
        ASSERT_FALSE(result.ok());
        // RunError is a variant, so a passed-through Error and a ProcessingError never compare
        // equal.
        EXPECT_EQ(result.error(), c.expected);
        EXPECT_EQ(labels, c.labels);
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(RecordingProcessorDecisionsTest, ManifestThatCannotBeWrittenFails)
{
    // A directory where the manifest should go: renaming the finished file onto it fails.
    media->onExport = [](const QString &audioPath) {
        // The hook runs as the fake exports the audio and turns manifest.json beside the audio
        // file into a directory with a child, so the finished manifest cannot be renamed onto it.
        QDir().mkpath(QFileInfo(audioPath).dir().filePath(QStringLiteral("manifest.json/x")));
    };
    const auto result = run(processor, moviePath);
    ASSERT_FALSE(result.ok());
    const auto &error = std::get<ProcessingError>(result.error());
    EXPECT_EQ(error.kind, Kind::manifestWriteFailed);
    ASSERT_TRUE(error.underlying.has_value());
    // The failed rename surfaces as a posix error kept inside manifestWriteFailed.
    EXPECT_EQ(error.underlying->domain(), ErrorDomain::posix);
    // The failure comes after the last label has been sent.
    EXPECT_EQ(Listed::last(labels), QStringLiteral("Wrapping up…"));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RecordingProcessorDecisionsTest, WithoutALabelReceiverTheRunStillCompletes)
{
    // The explicit form of run with a null label receiver and a fresh token; the fake's default
    // 9.5 s movie still gives four frames.
    const auto result = ProcessorTestBed::run(processor, moviePath, nullptr, CancellationToken());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->frames.size(), 4);
    EXPECT_DOUBLE_EQ(result->duration.seconds(), 9.5);
}

TEST_F(RecordingProcessorDecisionsTest, AbsurdDurationIsSampledOnlyUpToTheLimit)
{
    // 1e12 s would give 5e11 samples at one per 2 s; the run stops at maxSampleCount.
    media->duration = MediaTime{1'000'000'000'000, 1};
    const auto result = run(processor, moviePath);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->frames.size(), RecordingProcessor::maxSampleCount);
    // A last name of frame-3599.jpg means 3600 frames numbered from 0, the three-digit padding
    // widening to four digits past 999.
    EXPECT_TRUE(Listed::last(result->frames).url.endsWith(QStringLiteral("/frame-3599.jpg")));
}

TEST(SampleTimesTest, TimesRunFromTheStartToTheEndInclusive)
{
    // Turns times into seconds and checks each is on a 600 timescale.
    const auto seconds = [](const std::vector<MediaTime> &times) {
        std::vector<double> s;
        for (const MediaTime &t : times) {
            EXPECT_EQ(t.timescale, 600);
            s.push_back(t.seconds());
        }
        return s;
    };
    // With 9.5 the last time is 8 s because 10 lies past the end; with 4 the end itself is
    // included; 1.5 is shorter than the first time, so nothing comes back.
    EXPECT_EQ(seconds(RecordingProcessor::sampleTimes(2, 9.5, 2)), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(seconds(RecordingProcessor::sampleTimes(2, 4, 2)), (std::vector<double>{2, 4}));
    EXPECT_TRUE(RecordingProcessor::sampleTimes(2, 1.5, 2).empty());
    // 180 / 2 gives 90 times, the last 108000 / 600 = 180 s exactly.
    const auto full = RecordingProcessor::sampleTimes(2, 180, 2);
    ASSERT_EQ(full.size(), 90u);
    EXPECT_EQ(full.back(), (MediaTime{108000, 600}));
}
