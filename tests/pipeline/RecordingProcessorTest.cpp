// The processor over real movies made with the FFmpeg libraries.
#include "platform/linux/FfmpegMovieMedia.h"
#include "platform/linux/FfmpegMovieWriter.h"
#include "support/MovieProbe.h"
#include "support/ProcessorTestBed.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <fstream>
#include <map>
#include <sys/stat.h>

namespace {
using Kind = ProcessingError::Kind;

// Permission bits of the file via stat; the result of stat is not checked, so a missing file reads
// as 0 from the zeroed struct.
int modeOf(const QString &path)
{
    struct stat st {};
    stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// The kind of a ProcessingError, or nullopt when the run failed with a passed-through Error, so a
// case can compare either through one optional.
std::optional<Kind> processingKind(const RunError &error)
{
    if (const auto *e = std::get_if<ProcessingError>(&error))
        return e->kind;
    return std::nullopt;
}

// Fixture running the processor over the FFmpeg-backed media layer; movie, root, labels, lines,
// linesMutex and leftovers come from ProcessorTestBed.
struct RecordingProcessorTest : ProcessorTestBed
{
    // Built without a lane count; the lane tests below construct their own processors.
    RecordingProcessor processor{std::make_shared<FfmpegMovieMedia>()};

    // A good movie for a playlist to point at.
    QString truncatedSource()
    {
        TestMovieRecipe recipe;
        // The default recipe gives a well-formed movie, so a reader that opened a playlist naming
        // it would succeed on it.
        return movie(QStringLiteral("target.mov"), recipe);
    }
};
} // namespace

TEST_F(RecordingProcessorTest, RecordingBecomesAudioFramesAndManifest)
{
    TestMovieRecipe recipe;
    // 9.5 s gives samples at 2, 4, 6 and 8 s; 10 s lies past the end.
    recipe.seconds = 9.5;
    const QString moviePath = movie(QStringLiteral("a.mov"), recipe);

    const auto result = run(processor, moviePath);
    ASSERT_TRUE(result.ok());
    const ProcessedRecording &recording = result.value();

    // Three progress labels in order: audio export, frame capture, wrap-up with the manifest.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Saving your narration…"), QStringLiteral("Capturing key moments…"),
                                   QStringLiteral("Wrapping up…")}));
    EXPECT_DOUBLE_EQ(recording.duration.seconds(), 9.5);
    // The working directory's name starts with a fixed 11-character prefix.
    EXPECT_EQ(QFileInfo(recording.workingDirectory).fileName().left(11), QStringLiteral("lumko-work-"));
    EXPECT_EQ(recording.audioURL, recording.workingDirectory + QStringLiteral("/audio.m4a"));
    // Owner read and write only, with no access for group or others.
    EXPECT_EQ(modeOf(recording.audioURL), 0600);

    // Samples at 2, 4, 6 and 8 s; keyframes sit exactly there, so the frames are exact.
    ASSERT_EQ(recording.frames.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const ExtractedFrame &frame = recording.frames[i];
        EXPECT_EQ(frame.index, i);
        EXPECT_EQ(frame.url, recording.workingDirectory + QString::asprintf("/frame-%03d.jpg", i));
        EXPECT_DOUBLE_EQ(frame.timestamp.seconds(), 2.0 * (i + 1));
        int width = 0, height = 0;
        // The picture number equals time times frame rate (the rule checked further down), so 20,
        // 40, 60 and 80 at 2, 4, 6 and 8 s fit the default recipe's ten frames a second.
        EXPECT_EQ(TestMovieWriter::frameNumberOfJpeg(frame.url, &width, &height), 20 * (i + 1));
        // 320 x 240 is kept at its size, with no scaling.
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
        EXPECT_EQ(modeOf(frame.url), 0600);
    }

    QFile manifest(recording.workingDirectory + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    // Keys come in alphabetical order with a two-space indent, whole seconds are written without a
    // decimal point as RecordingManifest::number gives 2 for 2.0, and file names carry no
    // directory.
    EXPECT_EQ(manifest.readAll().toStdString(), R"({
  "audioFilename" : "audio.m4a",
  "durationSeconds" : 9.5,
  "frames" : [
    {
      "filename" : "frame-000.jpg",
      "index" : 0,
      "timestampSeconds" : 2
    },
    {
      "filename" : "frame-001.jpg",
      "index" : 1,
      "timestampSeconds" : 4
    },
    {
      "filename" : "frame-002.jpg",
      "index" : 2,
      "timestampSeconds" : 6
    },
    {
      "filename" : "frame-003.jpg",
      "index" : 3,
      "timestampSeconds" : 8
    }
  ]
})");
    EXPECT_EQ(modeOf(manifest.fileName()), 0600);
    EXPECT_EQ(QDir(recording.workingDirectory).entryList(QDir::Files).size(), 6); // no temporary files left

    // The working directory path appears as <private>, while the audio and frame names appear in
    // the clear.
    EXPECT_EQ(processingLines(LogLevel::info),
              (QStringList{QStringLiteral("working dir: <private>"), QStringLiteral("isolated audio: audio.m4a"),
                           QStringLiteral("extracted 4 frames (first=frame-000.jpg, last=frame-003.jpg)"),
                           QStringLiteral("manifest written")}));
    EXPECT_TRUE(processingLines(LogLevel::error).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(moviePath)); // the movie is the caller's
}

TEST_F(RecordingProcessorTest, AnyNumberOfFrameLanesWritesTheSameFilesByteForByte)
{
    // Keyframes between the sample times and B-frames: every lane decodes its way to its times.
    TestMovieRecipe recipe;
    // 22 s gives 11 samples, 2 to 22 s; with a keyframe every 25 frames and B-frames, sample times
    // fall between keyframes and must be reached by decoding.
    recipe.width = 1280;
    recipe.height = 720;
    recipe.seconds = 22;
    recipe.keyframeInterval = 25;
    recipe.bFrames = true;
    const QString moviePath = movie(QStringLiteral("lanes.mov"), recipe);

    // Maps each file name in a directory to its bytes; std::map keeps the names sorted, so two
    // results compare with == name by name.
    const auto filesOf = [](const QString &directory) {
        std::map<QString, QByteArray> files;
        for (const QFileInfo &info : QDir(directory).entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files[info.fileName()] = file.readAll();
        }
        return files;
    };
    // One lane is the reference; its 13 files are the audio, 11 frames and the manifest.
    RecordingProcessor oneLane(std::make_shared<FfmpegMovieMedia>(), 1);
    const auto reference = run(oneLane, moviePath);
    ASSERT_TRUE(reference.ok());
    ASSERT_EQ(reference->frames.size(), 11);
    const auto expected = filesOf(reference->workingDirectory);
    ASSERT_EQ(expected.size(), 13u); // audio, 11 frames, manifest

    // 2, 3 and 8 lanes must write files equal byte for byte to the one-lane run, with the same
    // frame indices and timestamps in the same order.
    for (const int lanes : {2, 3, 8}) {
        RecordingProcessor parallel(std::make_shared<FfmpegMovieMedia>(), lanes);
        const auto result = run(parallel, moviePath);
        ASSERT_TRUE(result.ok()) << lanes;
        EXPECT_TRUE(filesOf(result->workingDirectory) == expected) << lanes << " lanes";
        ASSERT_EQ(result->frames.size(), reference->frames.size());
        for (qsizetype i = 0; i < result->frames.size(); ++i) {
            EXPECT_EQ(result->frames[i].index, reference->frames[i].index);
            EXPECT_EQ(result->frames[i].timestamp, reference->frames[i].timestamp);
        }
    }
}

// Movies from other recorders: keyframes far apart, B-frames, a length that ends on a sample
// time, sizes to scale down or keep, odd sizes. Each sample is the frame nearest its time.
TEST_F(RecordingProcessorTest, EveryKindOfMovieGivesTheFramesNearestTheSampleTimes)
{
    struct Case
    {
        const char *name;
        TestMovieRecipe recipe;
        QSize jpegSize;
    };
    // Builds a recipe from the defaults with one change applied.
    const auto make = [](auto change) {
        TestMovieRecipe recipe;
        change(recipe);
        return recipe;
    };
    // The expected sizes show the scaling: 2048x1024, 1920x1080 and 2050x1026 come out 1024 wide
    // with the height in proportion, for example 1080 x 1024 / 1920 = 576, while 320x240 and
    // 801x601 keep their size.
    const Case cases[] = {
        {"sparse-keyframes", make([](TestMovieRecipe &s) { s.seconds = 13; s.keyframeInterval = 250; }), {320, 240}},
        {"b-frames", make([](TestMovieRecipe &s) { s.seconds = 9; s.keyframeInterval = 250; s.bFrames = true; }),
         {320, 240}},
        {"b-frames-keyframes", make([](TestMovieRecipe &s) { s.seconds = 9; s.bFrames = true; }), {320, 240}},
        {"exactly-4s", make([](TestMovieRecipe &s) { s.seconds = 4.0; }), {320, 240}},
        {"odd-fps", make([](TestMovieRecipe &s) { s.seconds = 5; s.fps = 7; s.keyframeInterval = 11; }), {320, 240}},
        {"large", make([](TestMovieRecipe &s) { s.seconds = 4.5; s.width = 2048; s.height = 1024; }), {1024, 512}},
        {"full-hd", make([](TestMovieRecipe &s) { s.seconds = 2.5; s.width = 1920; s.height = 1080; }), {1024, 576}},
        {"odd-size", make([](TestMovieRecipe &s) { s.seconds = 2.5; s.width = 801; s.height = 601; s.yuv444 = true; }),
         {801, 601}},
        // 1026 x (1024 / 2050) comes out a hair below 512.5 in floating point, so 512.
        {"odd-scaled", make([](TestMovieRecipe &s) { s.seconds = 2.5; s.width = 2050; s.height = 1026; }), {1024, 512}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = run(processor, movie(QString::fromUtf8(c.name) + QStringLiteral(".mov"), c.recipe));
        ASSERT_TRUE(result.ok());
        // One sample per full 2 s of length: 13 s gives 6, 4.5 s gives 2 and 2.5 s gives 1; the
        // 1e-9 guards a quotient that should be whole against landing just under it.
        const int expected = int(std::floor(c.recipe.seconds / 2.0 + 1e-9));
        ASSERT_EQ(result->frames.size(), expected);
        // The time of the movie's last frame: 5 s at 7 fps holds 35 frames, the last at 34/7,
        // about 4.857 s.
        const double lastFrameTime = double(std::lround(c.recipe.seconds * c.recipe.fps) - 1) / c.recipe.fps;
        for (const ExtractedFrame &frame : result->frames) {
            const double requested = 2.0 * (frame.index + 1);
            // The frame nearest the requested time, held to the last frame: in exactly-4s the 4 s
            // sample lies past the final frame and so expects that frame's time.
            const double nearest = std::min(std::round(requested * c.recipe.fps) / c.recipe.fps, lastFrameTime);
            EXPECT_NEAR(frame.timestamp.seconds(), nearest, 1e-9) << "sample " << requested;
            int width = 0, height = 0;
            const int shown = TestMovieWriter::frameNumberOfJpeg(frame.url, &width, &height);
            EXPECT_EQ(QSize(width, height), c.jpegSize);
            // The number drawn in the JPEG must be the frame at the reported timestamp, so the
            // timestamp names the picture actually written.
            EXPECT_EQ(shown, int(std::lround(frame.timestamp.seconds() * c.recipe.fps))) << "sample " << requested;
        }
    }
}

// The microphone starts 2 s after the screen (a slow sound server, a headset changing profile),
// and a tone sounds at 3.5 s with a mark on the screen. The narration handed on starts at the
// movie's first frame: a transcriber that decodes "audio.m4a" from its first byte, heeding the
// file's edit list or not, hears the tone at 3.5 s, beside the pictures of its time.
TEST_F(RecordingProcessorTest, TheNarrationOfAMicrophoneThatStartedLateKeepsItsTimeInTheExportedAudio)
{
    constexpr int64_t second = 1'000'000'000;
    // The session starts at 70 s on the media clock, and every video and audio time below is
    // offset from it in nanoseconds.
    const int64_t start = 70 * second; // the media clock at the first frame
    const QString moviePath = root.filePath(QStringLiteral("movies/late-microphone.mov"));
    {
        auto created = FfmpegMovieWriter::create(moviePath);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<MovieWriter>>(created));
        const auto writer = std::get<std::unique_ptr<MovieWriter>>(std::move(created));
        ASSERT_TRUE(writer->addVideoInput({64, 64}));
        ASSERT_TRUE(writer->addAudioInput({}));
        ASSERT_TRUE(writer->startWriting());
        writer->startSession(start);
        // Shared pixel buffers; storage keeps the buffer in use alive while pixels points into it.
        auto dark = std::make_shared<std::vector<uint32_t>>(64 * 64, 0xff202020u);
        auto light = std::make_shared<std::vector<uint32_t>>(64 * 64, 0xffe0e0e0u);
        // 180 frames at 30 fps make 6 s; frame 105 falls at 3.5 s, where the picture turns from
        // dark to light.
        for (int i = 0; i < 180; ++i) { // 6 s; the mark from 3.5 s on
            VideoFrame frame;
            frame.width = frame.height = 64;
            frame.stride = 64 * 4;
            frame.storage = i < 105 ? dark : light;
            frame.pixels = reinterpret_cast<const uint8_t *>((i < 105 ? dark : light)->data());
            frame.ptsNs = start + i * second / 30;
            writer->appendVideo(frame);
        }
        // A buffer of 882 samples is 20 ms at 44100 Hz; k from 100 puts the microphone's start at
        // 2 s, k 175 to 199 carry the tone from 3.5 s to 4 s, and k 299 ends at 6 s.
        for (int64_t k = 100; k < 300; ++k) { // 20 ms buffers from 2 s on; the tone from 3.5 s to 4 s
            std::vector<float> samples(882, 0.0f);
            for (size_t i = 0; k >= 175 && k < 200 && i < samples.size(); ++i)
                samples[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(k * 882 + int64_t(i)) / 44100));
            AudioBuffer buffer;
            buffer.format = AudioFormat::float32(1, 44100);
            buffer.data = QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 4));
            buffer.ptsNs = start + k * 20'000'000;
            writer->appendAudio(buffer);
        }
        // Both tracks are marked finished before finishWriting, and the status has to read
        // completed before the movie is used.
        writer->markAsFinished(MovieWriter::Track::video);
        writer->markAsFinished(MovieWriter::Track::audio);
        writer->finishWriting();
        ASSERT_EQ(writer->status(), MovieWriter::Status::completed);
    }

    const auto result = run(processor, moviePath);
    ASSERT_TRUE(result.ok());
    const double duration = result->duration.seconds();
    // About 6 s, the length of the video track.
    EXPECT_NEAR(duration, 6.0, 0.05);
    ASSERT_GE(result->frames.size(), 2);
    const auto brightness = [](const ExtractedFrame &frame) {
        QFile file(frame.url);
        return file.open(QIODevice::ReadOnly) ? TestMovieWriter::centreColourOfJpeg(file.readAll())[1] : -1;
    };
    // The frame at 2 s is before the mark and dark, the one at 4 s after it and light, judged by
    // the second colour component at the picture's centre.
    EXPECT_DOUBLE_EQ(result->frames[0].timestamp.seconds(), 2.0);
    EXPECT_LT(brightness(result->frames[0]), 64);
    EXPECT_DOUBLE_EQ(result->frames[1].timestamp.seconds(), 4.0);
    EXPECT_GT(brightness(result->frames[1]), 192);

    // Decoded with the edit list heeded and ignored: both ways the tone starts 3.5 s in and the
    // samples span about the video's length, so the 2 s before the microphone started are in the
    // file's own samples.
    for (const auto editList : {MovieProbe::EditList::heeded, MovieProbe::EditList::ignored}) {
        SCOPED_TRACE(editList == MovieProbe::EditList::heeded ? "edit list heeded" : "edit list ignored");
        int rate = 0;
        const std::vector<float> samples = MovieProbe::audioSamples(result->audioURL, &rate, nullptr, editList);
        ASSERT_EQ(rate, 44100);
        // Times counted from the first decoded sample, whatever the file's time stamps say.
        const std::vector<double> onsets = MovieProbe::soundOnsets(samples, rate, 0.25f, 0.3);
        ASSERT_EQ(onsets.size(), 1u);
        EXPECT_NEAR(onsets[0], 3.5, 0.04);
        EXPECT_NEAR(double(samples.size()) / rate, duration, 0.1) << "the audio lasts as long as the video";
    }
}

TEST_F(RecordingProcessorTest, MovieWithoutAacSoundIsEncodedToAac)
{
    TestMovieRecipe recipe;
    recipe.seconds = 4.5;
    // The sound is PCM, so reaching audio.m4a takes an encode rather than a copy.
    recipe.audio = TestMovieRecipe::Audio::pcm;
    const auto result = run(processor, movie(QStringLiteral("pcm.mov"), recipe));
    ASSERT_TRUE(result.ok());
    EXPECT_GT(QFileInfo(result->audioURL).size(), 1000); // codec and length: see the media tests
}

// Each bad movie ends with its error and leaves no working directory behind.
TEST_F(RecordingProcessorTest, BadMoviesFailWithTheirErrorAndLeaveNothing)
{
    TestMovieRecipe shortRecipe;
    shortRecipe.seconds = 1.5;
    TestMovieRecipe soundOnly;
    soundOnly.video = false;
    TestMovieRecipe silent;
    silent.audio = TestMovieRecipe::Audio::none;
    TestMovieRecipe full;
    // A 6 s movie, cut to half its size below.
    full.seconds = 6;

    const QString empty = root.filePath(QStringLiteral("movies/empty.mov"));
    // Opened for writing and closed at once, leaving a zero-byte file.
    QFile(empty).open(QIODevice::WriteOnly);
    const QString garbage = root.filePath(QStringLiteral("movies/garbage.mov"));
    {
        QFile f(garbage);
        f.open(QIODevice::WriteOnly);
        // Deterministic text of digits that matches no container format.
        for (int i = 0; i < 20000; ++i)
            f.write(QByteArray::number(i * 7919 % 65521));
    }
    // A playlist in disguise must not make the reader open the files it names.
    const QString playlist = root.filePath(QStringLiteral("movies/playlist.mov"));
    {
        QFile f(playlist);
        f.open(QIODevice::WriteOnly);
        // The entry names a well-formed movie, so a reader that followed it would succeed; the
        // expected ffmpeg-domain error shows the playlist is refused instead.
        f.write("#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + QFile::encodeName(truncatedSource()) + "\n#EXT-X-ENDLIST\n");
    }
    // A recorder that stopped mid-file: the index at the end never came.
    const QString truncated = movie(QStringLiteral("truncated.mov"), full);
    // Halving the file loses the index written at its end.
    QFile::resize(truncated, QFileInfo(truncated).size() / 2);

    struct Case
    {
        const char *name;
        QString path;
        std::optional<Kind> kind;    // a processing error, or
        QString errorDomain;         // a media error passed through unchanged
        bool audioExported;
    };
    // The first three fail inside processing: short and sound-only after the audio export, silent
    // at its setup; the rest fail while opening the movie before any audio is written, a missing
    // file with a posix error and the others with ffmpeg errors.
    const Case cases[] = {
        {"shorter than 2 s", movie(QStringLiteral("short.mov"), shortRecipe), Kind::emptyRecording, {}, true},
        {"sound only", movie(QStringLiteral("sound.mov"), soundOnly), Kind::noVideoTrack, {}, true},
        {"no sound", movie(QStringLiteral("silent.mov"), silent), Kind::audioExportSetupFailed, {}, false},
        {"empty file", empty, std::nullopt, ErrorDomain::ffmpeg, false},
        {"garbage", garbage, std::nullopt, ErrorDomain::ffmpeg, false},
        {"truncated", truncated, std::nullopt, ErrorDomain::ffmpeg, false},
        {"playlist", playlist, std::nullopt, ErrorDomain::ffmpeg, false},
        {"missing", root.filePath(QStringLiteral("movies/none.mov")), std::nullopt, ErrorDomain::posix, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Cleared so the isolated-audio check below sees only this case's lines.
            std::lock_guard lock(linesMutex);
            lines.clear();
        }
        const auto result = run(processor, c.path);
        ASSERT_FALSE(result.ok());
        if (c.kind) {
            EXPECT_EQ(processingKind(result.error()), c.kind);
        } else {
            const auto *error = std::get_if<Error>(&result.error());
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->domain(), c.errorDomain) << error->description().toStdString();
        }
        // The info line about the isolated audio marks whether the export completed, and must
        // match the case's audioExported.
        EXPECT_EQ(processingLines(LogLevel::info).contains(QStringLiteral("isolated audio: audio.m4a")),
                  c.audioExported);
        // On failure the names of any leftover entries are printed.
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
}

// A movie cut short behind an index at the front of the file: its duration is what the file
// still holds, so only pictures that are there are asked for; nothing crashes or hangs.
TEST_F(RecordingProcessorTest, MovieCutShortAfterItsIndexKeepsWhatIsThere)
{
    TestMovieRecipe recipe;
    recipe.seconds = 12;
    // With the audio first and the index at the front, halving the file keeps the index but loses
    // the later media.
    recipe.audioFirst = true;
    const QString path = movie(QStringLiteral("cut.mov"), recipe);
    QFile::resize(path, QFileInfo(path).size() / 2);

    const auto result = run(processor, path);
    ASSERT_TRUE(result.ok());
    // Some frames survive, but fewer than the 6 a full 12 s would give.
    EXPECT_GT(result->frames.size(), 0);
    EXPECT_LT(result->frames.size(), 6);
    // The duration comes from what the streams hold, well short of the header's 12 s.
    EXPECT_LT(result->duration.seconds(), 11.0);
    // A notice line compares the header's length with what the streams hold.
    const QStringList notices = processingLines(LogLevel::notice);
    EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("movie header says 12.00 s, its streams hold "));
    })) << notices.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RecordingProcessorTest, WorkingDirectoryThatCannotBeMadeIsReported)
{
    QFile blocker(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // A path under a regular file cannot become a directory.
    TemporaryFiles::setDirectoryForTesting(blocker.fileName() + QStringLiteral("/tmp"));

    // The movie does not exist, yet the error is about the working directory, so the directory is
    // made before the movie is opened and before any label is sent.
    const auto result = run(processor, root.filePath(QStringLiteral("movies/none.mov")));
    ASSERT_FALSE(result.ok());
    const auto *error = std::get_if<ProcessingError>(&result.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, Kind::workingDirectoryCreationFailed);
    ASSERT_TRUE(error->underlying.has_value());
    EXPECT_EQ(error->underlying->domain(), ErrorDomain::posix);
    EXPECT_TRUE(labels.isEmpty());
}

TEST_F(RecordingProcessorTest, CancelledRunStopsAndLeavesNothing)
{
    TestMovieRecipe recipe;
    // A 20 s movie with keyframes far apart, so frame capture has work left to cancel.
    recipe.seconds = 20;
    recipe.keyframeInterval = 250;
    const QString path = movie(QStringLiteral("long.mov"), recipe);

    // Cancels from the label callback as each stage begins; both ways end with a cancelled-domain
    // Error rather than a ProcessingError, and nothing is left behind.
    for (const QString &cancelAt : {QStringLiteral("Saving your narration…"), QStringLiteral("Capturing key moments…")}) {
        SCOPED_TRACE(cancelAt.toStdString());
        CancellationToken token;
        // token is shared with the run, so cancel() inside the callback reaches the run in
        // progress.
        const auto result = run(
            processor, path, [&](const QString &label) { if (label == cancelAt) token.cancel(); }, token);
        ASSERT_FALSE(result.ok());
        const auto *error = std::get_if<Error>(&result.error());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), ErrorDomain::cancelled);
        EXPECT_TRUE(leftovers().isEmpty());
    }
}
