// Real recordings on the headless desktop (Xvfb, PulseAudio null sink as microphone), read back
// with the FFmpeg libraries. Run under scripts/headless-desktop.
#include "common/LogStore.h"
#include "pipeline/RecordingSession.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "support/DisplayWait.h"
#include "support/FrozenSoundServer.h"
#include "support/Speech.h"
#include "support/MovieProbe.h"
#include "support/SyncStimulus.h"
#include "support/RestartableSoundServer.h"
#include "support/SlowSoundServer.h"
#include "support/UnpluggedMicrophone.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {
using Outcome = RecordingSession::Outcome;

// A plain window painted in one colour.
std::unique_ptr<QWidget> colourWindow(const QRect &geometry, const QColor &colour, bool managed)
{
    auto window = std::make_unique<QWidget>(
        nullptr, managed ? Qt::Window : Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(geometry);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

struct RecordingSessionDesktopTest : ::testing::Test
{
    QTemporaryDir dir;
    std::vector<Outcome> outcomes;
    std::vector<float> levels;
    double lastElapsed = 0;
    QStringList captureLog;
    CapturePlatform platform; // the desktop's, as the application makes it when it starts

    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        LogStore::instance().setSinkForTesting([this](LogLevel, const QString &category, const QString &text) {
            if (category == QLatin1String("capture"))
                captureLog << text;
        });
        platform = LinuxPlatform::capture();
        // The application follows the microphones from its start, long before a first recording:
        // the recordings here start once the desktop's microphone is listed, however long that takes.
        ASSERT_TRUE(QTest::qWaitFor([this] { return platform.microphones->defaultDevice().has_value(); }, 20000))
            << "the desktop's microphone is not listed";
    }
    void TearDown() override { LogStore::instance().setSinkForTesting(nullptr); }

    QString screenName() const { return QGuiApplication::primaryScreen()->name(); }
    SelectionRect area(const QRectF &rect) const { return {rect, screenName(), SelectionRect::Target::area()}; }

    // Over the fixture's platform unless the test brings its own.
    std::shared_ptr<RecordingSession> make(std::optional<SelectionRect> selection, QString microphone = {},
                                           std::optional<CapturePlatform> own = std::nullopt)
    {
        return RecordingSession::create(
            std::move(selection), std::move(microphone), [this](double seconds) { lastElapsed = seconds; },
            [this](const Outcome &outcome) { outcomes.push_back(outcome); },
            [this](float level) { levels.push_back(level); }, own ? *own : platform,
            dir.filePath(QStringLiteral("lumko-%1.mov").arg(++m_movies)));
    }

    static Result<void, RunError> start(const std::shared_ptr<RecordingSession> &session)
    {
        return QCoro::waitFor(session->start());
    }

    // Records for the given time (or until during() returns) and stops; the outcome.
    std::optional<Outcome> record(const std::shared_ptr<RecordingSession> &session, int milliseconds)
    {
        auto started = start(session);
        EXPECT_TRUE(started.ok());
        if (!started.ok())
            return std::nullopt;
        QTest::qWait(milliseconds);
        session->stop();
        if (!QTest::qWaitFor([this] { return !outcomes.empty(); }, 10000))
            return std::nullopt;
        return outcomes.back();
    }

    // Speech into the microphone, started now; the player process.
    std::unique_ptr<QProcess> speak(const QString &text) { return Speech::play(dir.path(), text); }

    // Flashes the screen and sounds a tone into the desktop's microphone `count` times, 0.9 s
    // apart from `firstAt` s on, then stops the session; whether it has ended.
    bool flashAndToneThenStop(RecordingSession &session, double firstAt, int count)
    {
        SyncStimulus stimulus(QStringLiteral("lumko_sink"), firstAt, 0.9, count);
        stimulus.start();
        const bool played = QTest::qWaitFor([&] { return stimulus.isFinished(); }, 15000);
        stimulus.wait();
        QTest::qWait(200);
        session.stop();
        return played && QTest::qWaitFor([this] { return !outcomes.empty(); }, 10000);
    }

    // How far the tones of a SyncStimulus lag its flashes in a recording of its patch: the median
    // over the flashes, each paired with the nearest tone within 0.5 s; none when fewer flashes
    // were seen, or more than one lacks its tone.
    static std::optional<double> audioMinusVideo(const QString &movie, size_t flashesAtLeast)
    {
        const std::vector<double> flashes = MovieProbe::flashes(MovieProbe::frameMeans(movie, QRect(20, 20, 160, 80)));
        int rate = 0;
        double audioStart = 0;
        const auto samples = MovieProbe::audioSamples(movie, &rate, &audioStart);
        std::vector<double> tones = MovieProbe::soundOnsets(samples, rate, 0.2f, 0.3);
        for (double &tone : tones)
            tone += audioStart;
        std::vector<double> offsets;
        for (double flash : flashes) {
            double best = 1e9;
            for (double tone : tones) {
                if (std::fabs(tone - flash) < std::fabs(best))
                    best = tone - flash;
            }
            if (std::fabs(best) < 0.5)
                offsets.push_back(best);
        }
        EXPECT_GE(flashes.size(), flashesAtLeast);
        EXPECT_GE(offsets.size() + 1, flashes.size()) << "every flash has its tone";
        if (flashes.size() < flashesAtLeast || offsets.size() + 1 < flashes.size())
            return std::nullopt;
        std::sort(offsets.begin(), offsets.end());
        const double median = offsets[offsets.size() / 2];
        std::printf("audio minus video: median %.1f ms over %zu events\n", median * 1000, offsets.size());
        return median;
    }

private:
    int m_movies = 0;
};
} // namespace

TEST_F(RecordingSessionDesktopTest, RecordsAnAreaWithItsPixelsAndTheNarration)
{
    const QColor colour(40, 160, 220);
    auto window = colourWindow(QRect(100, 100, 600, 420), colour, false);
    auto session = make(area(QRectF(150, 150, 400, 300)));
    ASSERT_TRUE(start(session).ok());
    auto player = speak(QStringLiteral("This is the narration of a screen recording, spoken for the test."));
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->waitForFinished(20000));
    QTest::qWait(300);
    session->stop();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !outcomes.empty(); }, 10000));
    ASSERT_EQ(outcomes[0].kind, Outcome::Kind::finished);
    const QString movie = outcomes[0].movieFile;

    struct stat status;
    ASSERT_EQ(::stat(QFile::encodeName(movie).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const MovieProbe::Info info = MovieProbe::info(movie);
    ASSERT_TRUE(info.opened);
    EXPECT_EQ(info.videoStreams, 1);
    EXPECT_EQ(info.audioStreams, 1);
    EXPECT_EQ(info.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(info.pixelFormat, QStringLiteral("yuv420p"));
    EXPECT_EQ(info.width, 400);
    EXPECT_EQ(info.height, 300);
    EXPECT_EQ(info.audioCodec, QStringLiteral("aac"));
    EXPECT_EQ(info.sampleRate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_NEAR(info.videoDuration, lastElapsed, 0.4);
    EXPECT_NEAR(info.audioDuration, info.videoDuration, 0.3);
    EXPECT_GE(double(info.videoFrames), 0.9 * 30 * info.videoDuration);

    // The window's colour fills the frames, and keyframes fall every 2 s.
    const auto frames = MovieProbe::frameMeans(movie, QRect(150, 100, 100, 100));
    ASSERT_FALSE(frames.empty());
    const QColor seen = frames[frames.size() / 2].mean;
    EXPECT_NEAR(seen.red(), colour.red(), 12);
    EXPECT_NEAR(seen.green(), colour.green(), 12);
    EXPECT_NEAR(seen.blue(), colour.blue(), 12);
    for (const auto &frame : frames) {
        const double slot = frame.time * 30;
        if (std::lround(slot) % 60 == 0) {
            EXPECT_TRUE(frame.keyframe) << frame.time;
        }
    }

    // The speech is there: the track is not silent, and the level meter moved.
    int rate = 0;
    const auto samples = MovieProbe::audioSamples(movie, &rate);
    EXPECT_GT(MovieProbe::rms(samples), 0.02);
    ASSERT_FALSE(levels.empty());
    EXPECT_GT(*std::max_element(levels.begin(), levels.end()), 0.1f);
}

TEST_F(RecordingSessionDesktopTest, AStillScreenIsRecordedFrameForFrameWithWhatChangesOnIt)
{
    // A still window with one small part that changes colour while the pointer moves over it: the
    // server tells only the changed parts, and the movie still has every frame and every change.
    const QColor background(40, 160, 220);
    auto window = colourWindow(QRect(100, 100, 600, 420), background, false);
    auto field = std::make_unique<QWidget>(window.get());
    field->setAutoFillBackground(true);
    field->setGeometry(200, 150, 60, 40); // (150, 100) in the recorded area
    const auto paintField = [&](const QColor &colour) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Window, colour);
        field->setPalette(palette);
        field->show();
        field->update();
    };
    paintField(QColor(230, 40, 40));
    ASSERT_TRUE(DisplayWait::shows(field->mapToGlobal(field->rect().center()), QColor(230, 40, 40))) << "the field is drawn red";

    auto session = make(area(QRectF(150, 150, 400, 300)));
    ASSERT_TRUE(start(session).ok());
    for (int step = 0; step < 45; ++step) { // 1.5 s, the field turns green half-way
        if (step == 22)
            paintField(QColor(40, 200, 60));
        QCursor::setPos(200 + step * 6, 300);
        QTest::qWait(33);
    }
    QTest::qWait(500);
    session->stop();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !outcomes.empty(); }, 10000));
    ASSERT_EQ(outcomes[0].kind, Outcome::Kind::finished);
    const QString movie = outcomes[0].movieFile;

    const MovieProbe::Info info = MovieProbe::info(movie);
    ASSERT_TRUE(info.opened);
    EXPECT_GE(double(info.videoFrames), 0.9 * 30 * info.videoDuration);
    const auto fieldFrames = MovieProbe::frameMeans(movie, QRect(155, 105, 50, 30));
    const auto stillFrames = MovieProbe::frameMeans(movie, QRect(300, 20, 80, 60));
    ASSERT_GE(fieldFrames.size(), 30u);
    ASSERT_EQ(stillFrames.size(), fieldFrames.size());
    const auto near = [](const QColor &seen, const QColor &expected) {
        return std::abs(seen.red() - expected.red()) + std::abs(seen.green() - expected.green())
                   + std::abs(seen.blue() - expected.blue())
               < 40;
    };
    EXPECT_TRUE(near(fieldFrames.front().mean, QColor(230, 40, 40))) << fieldFrames.front().mean.name().toStdString();
    EXPECT_TRUE(near(fieldFrames.back().mean, QColor(40, 200, 60))) << fieldFrames.back().mean.name().toStdString();
    for (const auto &frame : stillFrames)
        EXPECT_TRUE(near(frame.mean, background)) << frame.time << " " << frame.mean.name().toStdString();
}

TEST_F(RecordingSessionDesktopTest, AudioAndVideoStayInSync)
{
    const QRect patch(20, 560, 200, 120); // bare root window: the stimulus paints it
    auto session = make(area(patch));
    ASSERT_TRUE(start(session).ok());
    ASSERT_TRUE(flashAndToneThenStop(*session, 0.6, 5));
    ASSERT_EQ(outcomes[0].kind, Outcome::Kind::finished);

    const std::optional<double> offset = audioMinusVideo(outcomes[0].movieFile, 4);
    ASSERT_TRUE(offset);
    EXPECT_LE(std::fabs(*offset), 0.040);
}

// The microphone gives no samples for a while (a hung server or an overrun loses them as a
// suspended source does) and then goes on: the time it lost is silence in the movie, so the sound
// after it still goes with its frames. The desktop's microphone is suspended with pactl; it goes on
// whatever the test meets.
TEST_F(RecordingSessionDesktopTest, SoundAfterTheMicrophoneLostSamplesKeepsItsTimeAgainstTheFrames)
{
    const auto suspend = [](bool on) {
        return QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("suspend-source"), QStringLiteral("lumko_mic"),
                                                           on ? QStringLiteral("1") : QStringLiteral("0")})
               == 0;
    };
    const std::shared_ptr<void> goesOn(nullptr, [&](void *) { suspend(false); });

    const QRect patch(20, 560, 200, 120); // bare root window: the stimulus paints it
    auto session = make(area(patch));
    ASSERT_TRUE(start(session).ok());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !levels.empty(); }, 10000)) << "no sound reached the recording";
    QTest::qWait(500);
    ASSERT_TRUE(suspend(true));
    QTest::qWait(3000); // far longer than any buffer on the way
    ASSERT_TRUE(suspend(false));
    ASSERT_TRUE(flashAndToneThenStop(*session, 0.5, 4));
    ASSERT_EQ(outcomes[0].kind, Outcome::Kind::finished);
    const QString movie = outcomes[0].movieFile;

    const MovieProbe::Info info = MovieProbe::info(movie);
    EXPECT_NEAR(info.videoDuration, lastElapsed, 0.4);
    EXPECT_NEAR(info.audioDuration, info.videoDuration, 0.3) << "the audio lasts as long as the recording";
    const std::optional<double> offset = audioMinusVideo(movie, 3);
    ASSERT_TRUE(offset);
    EXPECT_LE(std::fabs(*offset), 0.040);
}

// On a sound server that answers every request 700 ms late the microphone starts seconds after
// the screen: the sound still starts with the movie, so a reader that decodes it from its first
// byte, knowing nothing of edit lists, has it as long as the pictures.
TEST_F(RecordingSessionDesktopTest, OnASlowSoundServerTheSoundStillStartsWithTheMovie)
{
    SlowSoundServer slow(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native"), 700ms);
    ASSERT_TRUE(slow.isListening());
    const std::optional<Outcome> outcome = record(make(area(QRectF(0, 0, 320, 240))), 1500);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->kind, Outcome::Kind::finished);

    const MovieProbe::Info info = MovieProbe::info(outcome->movieFile);
    EXPECT_NEAR(info.audioStart, 0.0, 0.001);
    int rate = 0;
    const auto samples = MovieProbe::audioSamples(outcome->movieFile, &rate, nullptr, MovieProbe::EditList::ignored);
    ASSERT_EQ(rate, 44100);
    EXPECT_NEAR(double(samples.size()) / rate, info.videoDuration, 0.3);
}

TEST_F(RecordingSessionDesktopTest, CancelRemovesTheMovie)
{
    auto session = make(area(QRectF(0, 0, 320, 240)));
    ASSERT_TRUE(start(session).ok());
    // Under way: the microphone's sound reaches the recording.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !levels.empty(); }, 10000)) << "no sound reached the recording";
    ASSERT_TRUE(QFileInfo::exists(session->outputPath()));
    session->cancel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !outcomes.empty(); }, 10000));
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::cancelled);
    EXPECT_FALSE(QFileInfo::exists(session->outputPath()));
}

TEST_F(RecordingSessionDesktopTest, AWindowIsRecordedAtItsSizeAndAClosedOneFallsBackToItsArea)
{
    auto window = colourWindow(QRect(300, 200, 321, 241), QColor(200, 60, 40), true);
    ASSERT_TRUE(DisplayWait::framed(*window)) << "the window manager has placed it";
    const uint32_t id = uint32_t(window->winId());
    const SelectionRect selection{QRectF(window->geometry()), screenName(), SelectionRect::Target::window(id, {})};

    auto outcome = record(make(selection), 1000);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->kind, Outcome::Kind::finished);
    MovieProbe::Info info = MovieProbe::info(outcome->movieFile);
    EXPECT_EQ(info.width, 322); // odd sizes are padded by one pixel
    EXPECT_EQ(info.height, 242);
    const auto frames = MovieProbe::frameMeans(outcome->movieFile, QRect(100, 100, 100, 40));
    ASSERT_FALSE(frames.empty());
    EXPECT_NEAR(frames.back().mean.red(), 200, 12);

    window.reset(); // closed: the selection's rectangle is recorded instead
    DisplayWait::sync();
    outcomes.clear();
    outcome = record(make(selection), 700);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::finished);
    info = MovieProbe::info(outcome->movieFile);
    EXPECT_EQ(info.width, 322);
    EXPECT_EQ(info.height, 242);
}

TEST_F(RecordingSessionDesktopTest, AWindowClosingWhileRecordedFailsTheSessionAndRemovesTheMovie)
{
    auto window = colourWindow(QRect(200, 200, 300, 200), QColor(20, 200, 40), true);
    ASSERT_TRUE(DisplayWait::framed(*window)) << "the window manager has placed it";
    const SelectionRect selection{QRectF(window->geometry()), screenName(),
                                  SelectionRect::Target::window(uint32_t(window->winId()), {})};
    auto session = make(selection);
    ASSERT_TRUE(start(session).ok());
    QTest::qWait(400);
    window.reset();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !outcomes.empty(); }, 10000));
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::failed);
    EXPECT_FALSE(QFileInfo::exists(session->outputPath()));
    EXPECT_TRUE(captureLog.contains(QStringLiteral("screen stream stopped with error: <private>")));
}

TEST_F(RecordingSessionDesktopTest, MicrophonesAreTheSoundServersInputsAndAnUnknownOneFallsBackToTheDefault)
{
    MicrophoneService &microphones = *platform.microphones;
    const auto devices = microphones.devices();
    const auto ours = std::find_if(devices.begin(), devices.end(),
                                   [](const AudioDevice &d) { return d.uniqueId == QLatin1String("lumko_mic"); });
    ASSERT_NE(ours, devices.end());
    EXPECT_EQ(ours->localizedName, QStringLiteral("LumkoMicrophone"));
    for (const AudioDevice &device : devices)
        EXPECT_FALSE(device.uniqueId.endsWith(QLatin1String(".monitor"))) << device.uniqueId.toStdString();
    ASSERT_TRUE(microphones.defaultDevice());
    EXPECT_EQ(microphones.defaultDevice()->uniqueId, QStringLiteral("lumko_mic"));

    auto outcome = record(make(area(QRectF(0, 0, 200, 200)), QStringLiteral("alsa_input.unplugged")), 600);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::finished);
    EXPECT_EQ(captureLog, QStringList{QStringLiteral(
                              "persisted mic uniqueID '<private>' not found — falling back to system default")});
}

// No server runs: the start says so, not that a microphone is missing.
TEST_F(RecordingSessionDesktopTest, WithoutASoundServerTheStartSaysThereIsNone)
{
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + dir.filePath(QStringLiteral("no-server"))));
    auto session = make(std::nullopt, {}, LinuxPlatform::capture());
    auto started = start(session);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error(), RunError(SessionError{SessionError::Kind::noSoundServer, {}}));
    EXPECT_EQ(session->lifecycleState(), RecordingSession::LifecycleState::idle);
}

// A server that keeps its connections but answers nothing (halted, hung), after it had listed its
// microphone: the start does not wait for it, and fails saying the server does not answer.
TEST_F(RecordingSessionDesktopTest, ARecordingStartedWhileTheSoundServerIsStuckFailsSayingItDoesNotAnswer)
{
    RestartableSoundServer server;
    ASSERT_TRUE(server.start());
    CapturePlatform own = LinuxPlatform::capture();
    ASSERT_TRUE(QTest::qWaitFor([&] { return own.microphones->defaultDevice().has_value(); }, 10000));
    const QString movie = dir.filePath(QStringLiteral("stuck.mov"));
    auto session = RecordingSession::create(
        area(QRectF(0, 0, 200, 200)), {}, {}, [this](const Outcome &outcome) { outcomes.push_back(outcome); }, {},
        own, movie);

    FrozenSoundServer frozen(server.processId());
    ASSERT_TRUE(frozen.isFrozen());
    std::optional<Result<void, RunError>> started;
    EXPECT_TRUE(frozen.answersWithin(5s, [&] { started = start(session); })) << "the start waited on the sound server";
    ASSERT_TRUE(started);
    ASSERT_FALSE(started->ok());
    const auto *error = std::get_if<SessionError>(&started->error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->kind, SessionError::Kind::soundServerNotAnswering) << int(error->kind);
    EXPECT_EQ(session->lifecycleState(), RecordingSession::LifecycleState::idle);
}

TEST_F(RecordingSessionDesktopTest, AMicrophoneThatDisappearsWhileRecordingFailsTheSession)
{
    // The microphone is a remapped source; unloading its module takes it away mid-recording.
    auto session = make(area(QRectF(0, 0, 200, 200)));
    ASSERT_TRUE(start(session).ok());
    QTest::qWait(300);
    bool ended = false;
    {
        UnpluggedMicrophone unplugged;
        ASSERT_TRUE(unplugged.isUnplugged());
        ended = QTest::qWaitFor([this] { return !outcomes.empty(); }, 10000);
    }

    ASSERT_TRUE(ended);
    EXPECT_EQ(outcomes[0].kind, Outcome::Kind::failed);
    ASSERT_TRUE(outcomes[0].error);
    EXPECT_TRUE(std::holds_alternative<Error>(*outcomes[0].error));
    EXPECT_FALSE(QFileInfo::exists(session->outputPath()));
    EXPECT_TRUE(captureLog.contains(QStringLiteral("failSession: <private>")));
}
