// A whole run on the headless desktop: the real recording session (screen and PulseAudio
// microphone fed with speech), the real processor, the service clients against the loopback
// service, the key from the desktop's keyring, the history in a file. Run under
// scripts/headless-desktop.
#include "app/AppState.h"
#include "app/AppStateLinks.h"
#include "app/KeychainStore.h"
#include "pipeline/RecordingSessionAdapter.h"
#include "app/LiveRunServices.h"
#include "app/PermissionsManager.h"
#include "app/RecentPromptStore.h"
#include "common/TimerSource.h"
#include "common/UserDefaults.h"
#include "pipeline/SystemPrompt.h"
#include "pipeline/TemporaryFiles.h"
#include "platform/linux/SecretServiceStore.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "support/Listed.h"
#include "support/Speech.h"
#include "support/FakeModelService.h"
#include "support/FrozenKeyring.h"
#include "support/KeyringDaemon.h"
#include "support/LiveRecording.h"
#include "support/LoginKeyringLock.h"
#include "support/ModelRequestContents.h"
#include "support/QtPrinters.h"
#include "support/MovieProbe.h"
#include "support/ServiceFixtures.h"
#include "support/UnpluggedMicrophone.h"
#include "support/WaitForTask.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using Reply = FakeModelService::Reply;
using namespace std::chrono_literals;

namespace {

// Reads the whole file. A missing or unreadable file gives an empty array, so a comparison against
// it fails instead of stopping the test.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a private temporary directory and the Linux platform services assembled from the
// real environment. Tests move permissions and windows out of platform, so afterwards only
// secrets, capture and media are used from it.
class LiveRunDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Display, PulseAudio microphone and keyring all come from the headless desktop, so the
        // test stops at once outside it.
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        ASSERT_TRUE(dir.isValid());
        // Recordings and their working directories are created under dir and disappear with it.
        TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
    }
    void TearDown() override
    {
        (void)waitForTask(KeychainStore::forApiKey(*platform.secrets).remove());
        // Clears the testing directory set in SetUp.
        TemporaryFiles::setDirectoryForTesting({});
    }

    // Speech into the microphone, started now; the player process.
    std::unique_ptr<QProcess> speak(const QString &text) { return Speech::play(dir.path(), text); }

    // Runs over the live services that read the key from `keychain` (which must outlive them) and
    // ask the loopback `service`.
    std::unique_ptr<AppState> keyringRuns(const KeychainStore &keychain, const FakeModelService &service)
    {
        // The default settings with only the base URL changed, so every request goes to the
        // loopback service.
        OpenAIClient::Settings settings = OpenAIClient::defaultSettings();
        settings.baseUrl = service.baseUrl();
        // The factory's lambda holds its own copy of platform.capture and hands it to each
        // session. The key is read through keychain on every run, which is why keychain must
        // outlive the returned AppState.
        return std::make_unique<AppState>(RecordingSessionAdapter::factory([capture = platform.capture] { return capture; }),
                                          makeLiveRunServices(settings, keychainApiKeySource(keychain), platform.media));
    }

    QTemporaryDir dir;
    PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
};

} // namespace

TEST_F(LiveRunDesktopTest, SpokenRecordingBecomesAPromptInTheHistory)
{
    // The key as the settings would have stored it, read back the way a run reads it.
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);
    // Saved into the desktop keyring; the run reads it back through keychainApiKeySource.
    ASSERT_TRUE(waitForTask(keychain.save(QStringLiteral("sk-desktop-run"))).ok());

    FakeModelService service;
    // One reply is queued for each endpoint the run calls: a transcription with one segment from
    // 0.3 s to 2.6 s, then the chat answer.
    service.enqueue(QStringLiteral("audio/transcriptions"),
                    Reply::json(200, ServiceFixtures::transcriptionAnswer(
                                         QStringLiteral("Make the blue panel a little bigger."),
                                         {{0.3, 2.6, QStringLiteral("Make the blue panel a little bigger.")}})));
    const QString answer = QStringLiteral("# Task\nMake the blue panel a little bigger.\n");
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, ServiceFixtures::chatAnswer(answer, 2400, 60)));
    OpenAIClient::Settings settings = OpenAIClient::defaultSettings();
    settings.baseUrl = service.baseUrl();

    UserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    // The permission and window services are moved into the manager, so platform no longer holds
    // them.
    PermissionsManager permissions(defaults, std::move(platform.permissions), std::move(platform.windows),
                                   TimerSource::system());
    RecentPromptStore history(dir.filePath(QStringLiteral("history/recent_prompts.json")));
    AppState app(RecordingSessionAdapter::factory([capture = platform.capture] { return capture; }),
                 makeLiveRunServices(settings, keychainApiKeySource(keychain), platform.media));
    // With history linked, a finished run's prompt is stored. With permissions linked, monitoring
    // runs while recording, which is checked before and after the run.
    AppStateLinks::linkHistory(app, &history);
    AppStateLinks::linkPermissions(app, &permissions);
    QList<RecordingState> states;
    // Every state change is appended, so the exact sequence of states can be compared afterwards.
    QObject::connect(&app, &AppState::stateChanged, &app, [&] { states << app.state(); });
    double loudestBar = 0;
    // Keeps the largest value of the newest meter bar seen during recording.
    QObject::connect(&app, &AppState::audioLevelsChanged, &app,
                     [&] {
                         if (!app.audioLevels().isEmpty()) // an empty meter fails the check below
                             loudestBar = std::max(loudestBar, app.audioLevels().last());
                     });

    // Something to see in the middle of the display.
    const QColor colour(30, 120, 230);
    // Frameless and bypassing the window manager, so it sits exactly at 320,200, 800×500, painted
    // in one solid colour.
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, colour);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setGeometry(320, 200, 800, 500);
    window.show();
    // The window must be on screen before recording starts, or the frames would not show it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    app.startRecording(std::nullopt, {});
    // Starting is not immediate, so the state is polled until it leaves idle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() != RecordingState::idle(); }, 10000));
    ASSERT_EQ(app.state(), RecordingState::recording());
    EXPECT_TRUE(permissions.isMonitoring());

    auto player = speak(QStringLiteral("Make the blue panel a little bigger, and keep the text centred."));
    ASSERT_TRUE(player);
    // The event loop keeps running meanwhile, as in the application.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(player->exitCode(), 0);
    // The tail of the speech must reach the file, and the recording must outlast the first frame
    // time (2 s).
    const double until = std::max(app.elapsedSeconds() + 0.3, 2.5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.elapsedSeconds() >= until; }, 10000));
    EXPECT_GT(loudestBar, 0.5) << "the level meter did not hear the speech";
    // After stop, polling for done or failed lets a failure end the wait early and print its name.
    app.stop();

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.state() == RecordingState::done() || app.state().isFailed(); }, 60000));
    ASSERT_EQ(app.state(), RecordingState::done()) << app.state().name().toStdString();
    // Exactly three changes, with nothing in between.
    EXPECT_EQ(states, (QList<RecordingState>{RecordingState::recording(), RecordingState::processing(),
                                             RecordingState::done()}));
    EXPECT_FALSE(permissions.isMonitoring());
    EXPECT_EQ(app.generatedPrompt(), answer);
    ASSERT_TRUE(app.processedRecording());
    const ProcessedRecording recording = *app.processedRecording();
    // The frames and narration checked below are still available after the movie is removed.
    EXPECT_TRUE(app.lastRecordingURL().isEmpty()); // the movie is gone once processed
    ASSERT_GE(recording.frames.size(), 1);

    // The narration went up as the processor wrote it, and it holds the speech.
    const auto transcription = service.requests(QStringLiteral("audio/transcriptions"));
    // A single upload is expected, carrying the saved key as a bearer token.
    ASSERT_EQ(transcription.size(), 1);
    EXPECT_EQ(transcription[0].header("Authorization"), QByteArray("Bearer sk-desktop-run"));
    const auto form = ModelRequestContents::transcriptionForm(transcription[0]);
    ASSERT_TRUE(form);
    const auto file = ModelRequestContents::formPart(*form, "file");
    ASSERT_TRUE(file);
    // The uploaded part's name, type and bytes must match the narration file the processor wrote.
    EXPECT_EQ(file->filename, QByteArray("audio.m4a"));
    EXPECT_EQ(file->contentType, QByteArray("audio/m4a"));
    EXPECT_EQ(file->data, bytesOf(recording.audioURL));
    int sampleRate = 0;
    // A positive sample rate shows the narration decoded; the RMS above 0.01 shows it is not
    // silence.
    const std::vector<float> samples = MovieProbe::audioSamples(recording.audioURL, &sampleRate);
    ASSERT_GT(sampleRate, 0);
    EXPECT_GT(MovieProbe::rms(samples), 0.01) << "no speech in the narration";

    // The frames went inline as JPEG, showing the display.
    const auto chat = service.requests(QStringLiteral("chat/completions"));
    ASSERT_EQ(chat.size(), 1);
    EXPECT_EQ(chat[0].header("Authorization"), QByteArray("Bearer sk-desktop-run"));
    // The system message is exactly SystemPrompt::text().
    EXPECT_EQ(ModelRequestContents::chatSystemText(chat[0]), SystemPrompt::text());
    QList<QByteArray> images;
    bool hasSpeech = false;
    // Image blocks are collected in order; text blocks are searched for the narration.
    for (const auto &block : ModelRequestContents::chatUserBlocks(chat[0])) {
        if (block.isImage) {
            EXPECT_EQ(block.dataUrlPrefix, QStringLiteral("data:image/jpeg;base64,"));
            images << block.imageBytes;
        } else if (block.text.contains(QStringLiteral("Make the blue panel a little bigger."))) {
            hasSpeech = true;
        }
    }
    EXPECT_TRUE(hasSpeech);
    // One image per frame, in frame order, each byte-identical to its file on disk.
    ASSERT_EQ(images.size(), recording.frames.size());
    for (qsizetype i = 0; i < images.size(); ++i)
        EXPECT_EQ(images[i], bytesOf(recording.frames[i].url));
    // A point inside the window, away from the pointer in the middle of the display.
    const QImage picture = QImage::fromData(images.first(), "JPEG");
    ASSERT_FALSE(picture.isNull());
    // The sample is taken at 35% of the width and height. The sum of channel differences must stay
    // under 40 to allow for JPEG error; for example, (34,118,225) gives 4+2+5 = 11.
    const QColor seen = picture.pixelColor(int(picture.width() * 0.35), int(picture.height() * 0.35));
    EXPECT_LT(std::abs(seen.red() - colour.red()) + std::abs(seen.green() - colour.green())
                  + std::abs(seen.blue() - colour.blue()),
              40)
        << seen.name().toStdString();

    // The prompt is in the history file.
    const RecentPromptStore reread(history.filePath());
    ASSERT_EQ(reread.prompts().size(), 1);
    EXPECT_EQ(reread.prompts().first().prompt, answer.trimmed());

    // Dismissing the result leaves nothing of the run behind.
    app.dismiss();
    // Dismissing removes the run's working directory.
    EXPECT_FALSE(QFileInfo::exists(recording.workingDirectory));
}

TEST_F(LiveRunDesktopTest, ALockedKeyringFailsTheRunAsUnreadableNotAsAMissingKey)
{
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);
    ASSERT_TRUE(waitForTask(keychain.save(QStringLiteral("sk-desktop-locked"))).ok());
    FakeModelService service;
    // The run reads the key through the platform keyring, which is then locked.
    const std::unique_ptr<AppState> app = keyringRuns(keychain, service);

    // Holds the login keyring locked until it is unlocked below.
    LoginKeyringLock lock;
    ASSERT_TRUE(LoginKeyringLock::isLocked());
    ASSERT_TRUE(LiveRecording::recordUntilTheRunEnds(*app));
    // A locked keyring is its own failure, apiKeyUnreadable, with a message telling the user to
    // unlock it.
    EXPECT_EQ(app->state(), RecordingState::failed(RecordingFailureReason::apiKeyUnreadable))
        << app->state().name().toStdString();
    EXPECT_EQ(FailureReason::message(app->state().reason()),
              QStringLiteral("Couldn’t read your API key from the keyring — unlock it and try again."));
    // The key read fails before anything is uploaded.
    EXPECT_TRUE(service.requests(QStringLiteral("audio/transcriptions")).isEmpty());
    // Unlocked again so TearDown can remove the key.
    ASSERT_TRUE(lock.unlock());
    app->dismiss();
}

// A keyring that stops answering (halted, as a hung one is) fails the run once the keyring's time
// limit has passed, said as a keyring that did not answer, never as a locked one; Retry works once
// it answers again.
TEST_F(LiveRunDesktopTest, AKeyringThatDoesNotAnswerFailsTheRunAsNotAnsweringAndRetryWorksOnceItDoes)
{
    // A store of its own with a 2 s time limit, so a halted keyring fails the run after about 2 s.
    SecretServiceStore secrets(2s);
    const KeychainStore keychain = KeychainStore::forApiKey(secrets);
    ASSERT_TRUE(waitForTask(keychain.save(QStringLiteral("sk-desktop-frozen"))).ok());
    FakeModelService service;
    const std::unique_ptr<AppState> app = keyringRuns(keychain, service);

    {
        // The keyring is halted only inside this block; leaving the block lets it answer again
        // before Retry.
        FrozenKeyring frozen;
        ASSERT_TRUE(frozen.isFrozen());
        ASSERT_TRUE(LiveRecording::recordUntilTheRunEnds(*app));
        EXPECT_EQ(app->state(), RecordingState::failed(RecordingFailureReason::keyringNotAnswering)) << app->state().name().toStdString();
        EXPECT_EQ(app->pillState(), PillState::error(QStringLiteral("Your keyring did not answer — try again."), true));
        // No upload was attempted without a key.
        EXPECT_TRUE(service.requests(QStringLiteral("audio/transcriptions")).isEmpty());
    }

    // Replies are queued only now, so the failed run left none to consume.
    service.enqueue(QStringLiteral("audio/transcriptions"),
                    Reply::json(200, ServiceFixtures::transcriptionAnswer(QStringLiteral("Make it blue."), {{0, 1, QStringLiteral("Make it blue.")}})));
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, ServiceFixtures::chatAnswer(QStringLiteral("# Blue"))));
    app->retry();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->state() == RecordingState::done() || app->state().isFailed(); }, 60000));
    EXPECT_EQ(app->state(), RecordingState::done()) << app->state().name().toStdString();
    // The first request of the retried run carries the key read once the keyring answered.
    EXPECT_EQ(Listed::first(service.requests()).header("Authorization"), QByteArray("Bearer sk-desktop-frozen"));
    app->dismiss();
}

// The keyring daemon restarts between two recordings, unlocked and holding the key: the second
// run reads the key from the new daemon, as the first did from the old one.
TEST_F(LiveRunDesktopTest, AKeyringDaemonThatRestartedBetweenTwoRunsGivesTheKeyToTheSecond)
{
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);
    ASSERT_TRUE(waitForTask(keychain.save(QStringLiteral("sk-desktop-restarted"))).ok());
    FakeModelService service;
    const std::unique_ptr<AppState> app = keyringRuns(keychain, service);

    // The same app and keychain record twice: once before restarting the keyring daemon and once
    // after.
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after the restart" : "before the restart");
        if (restarted) {
            ASSERT_TRUE(KeyringDaemon::restart());
        }
        // Each run consumes one reply per endpoint, so both are queued again every round.
        service.enqueue(QStringLiteral("audio/transcriptions"),
                        Reply::json(200, ServiceFixtures::transcriptionAnswer(QStringLiteral("Make it blue."),
                                                                              {{0, 1, QStringLiteral("Make it blue.")}})));
        service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, ServiceFixtures::chatAnswer(QStringLiteral("# Blue"))));
        ASSERT_TRUE(LiveRecording::recordUntilTheRunEnds(*app));
        EXPECT_EQ(app->state(), RecordingState::done()) << app->state().name().toStdString();
        ASSERT_FALSE(service.requests().isEmpty());
        // The newest request shows the key that this round's run read.
        EXPECT_EQ(service.requests().last().header("Authorization"), QByteArray("Bearer sk-desktop-restarted"));
        // Clears the finished run before the next recording.
        app->dismiss();
    }
}

TEST_F(LiveRunDesktopTest, AMicrophoneUnpluggedWhileRecordingIsUnavailableNotARevokedPermission)
{
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    PermissionsManager permissions(defaults, std::move(platform.permissions), std::move(platform.windows),
                                   TimerSource::system());
    AppState app(RecordingSessionAdapter::factory([capture = platform.capture] { return capture; }),
                 makeLiveRunServices(OpenAIClient::defaultSettings(), {}, platform.media));
    AppStateLinks::linkPermissions(app, &permissions);
    app.startRecording(std::nullopt, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() != RecordingState::idle(); }, 10000));
    ASSERT_EQ(app.state(), RecordingState::recording());
    ASSERT_TRUE(permissions.isMonitoring());

    {
        // The microphone is gone only while this object lives, and the failure is awaited inside
        // its scope.
        UnpluggedMicrophone unplugged;
        ASSERT_TRUE(unplugged.isUnplugged());
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.state().isFailed(); }, 10000));
    }
    // The reason is microphoneUnavailable, not a permission failure, with its own message.
    EXPECT_EQ(app.state(), RecordingState::failed(RecordingFailureReason::microphoneUnavailable))
        << app.state().name().toStdString();
    EXPECT_EQ(FailureReason::message(app.state().reason()), QStringLiteral("Selected microphone isn’t available."));
    app.dismiss();
}
