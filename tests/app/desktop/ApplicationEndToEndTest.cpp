// The real application (its test build, aimed at the loopback service) driven the way a user
// drives it on the headless desktop: a click on the tray icon, "Start Recording" in the panel,
// speech into the microphone, Stop and Copy on the pill, dismiss, quit from the panel. Run under
// scripts/headless-desktop. Widget positions come from the same views laid out in this process
// (same display, fonts and style); the windows themselves are found by the application's pid.
#include "app/KeychainStore.h"
#include "app/OnboardingState.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "common/UserDefaults.h"
#include "platform/linux/SecretServiceStore.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "status/PillPlacement.h"
#include "status/PillView.h"
#include "support/AppStateDriver.h"
#include "support/DesktopApplication.h"
#include "support/FakeModelService.h"
#include "support/FrozenSoundServer.h"
#include "support/ModelRequestContents.h"
#include "support/RestartableSoundServer.h"
#include "support/MovieProbe.h"
#include "support/ServiceFixtures.h"
#include "support/Speech.h"
#include "support/WaitForTask.h"
#include "widgets/ScreenInfo.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using Reply = FakeModelService::Reply;
using namespace DesktopApplication;

namespace {

const QString kApiKey = QStringLiteral("sk-end-to-end");

QStringList recordingFiles(const QString &directory)
{
    return QDir(directory).entryList({QStringLiteral("lumko-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

using ApplicationEndToEndTest = DesktopApplicationTest;

} // namespace

TEST_F(ApplicationEndToEndTest, RecordFromTheTrayStopAndCopyFromThePill)
{
    // The hosted service, the key in the desktop's keyring, onboarding already done.
    FakeModelService service;
    const QString narration = QStringLiteral("Make the blue panel a little bigger.");
    service.enqueue(QStringLiteral("audio/transcriptions"),
                    Reply::json(200, ServiceFixtures::transcriptionAnswer(narration, {{0.3, 2.6, narration}})));
    const QString answer = QStringLiteral("# Task\nMake the blue panel a little bigger.\n");
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, ServiceFixtures::chatAnswer(answer, 2400, 60)));
    ASSERT_TRUE(waitForTask(KeychainStore::forApiKey(keyring).save(kApiKey)).ok());
    {
        UserDefaults defaults(defaultsFilePath());
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    }
    const QString temporary = homePath(QStringLiteral("cache/Lumko/tmp"));
    const QString historyFile = homePath(QStringLiteral("data/Lumko/recent_prompts.json"));

    // The same views the application shows, laid out here for their buttons' positions.
    AppStateDriver driver;
    QTemporaryDir viewsDir;
    RecentPromptStore noHistory(viewsDir.filePath(QStringLiteral("recent_prompts.json")));
    QNetworkAccessManager network;
    UpdaterViewModel updater(&network);
    MenuBarPanelView panelLayout(*driver.app, noHistory, updater, {});
    layOut(panelLayout);
    ASSERT_EQ(panelLayout.recordingRow()->label(), QStringLiteral("Start Recording"));
    const QPoint startRow = panelLayout.recordingRow()->geometry().center();
    const QPoint quitRow = panelLayout.row(MenuBarPanelView::quitLabel)->geometry().center();
    PillView recordingPill(PillState::recording(QStringLiteral("0:00"), QStringLiteral("3:00")));
    layOut(recordingPill);
    const QPoint stopButton = centreOf(recordingPill, QStringLiteral("stopButton"));
    PillView resultPill(PillState::resultCompact());
    resultPill.setGeneratedPrompt(answer);
    layOut(resultPill);
    const QPoint copyButton = centreOf(resultPill, QStringLiteral("copyButton"));
    const QPoint dismissButton = centreOf(resultPill, QStringLiteral("dismissButton"));
    ASSERT_TRUE(stopButton.x() >= 0 && copyButton.x() >= 0 && dismissButton.x() >= 0);
    const QRect available = ScreenInfo::mainScreen()->availableGeometry();
    const QRect recordingFrame = PillPlacement::frame(available, recordingPill.size());
    const QRect resultFrame = PillPlacement::frame(available, resultPill.size());
    EXPECT_EQ(recordingFrame.size(), QSize(392, 50));

    app.setProcessEnvironment(environment(service.baseUrl()));
    app.start(applicationPath(), {});
    ASSERT_TRUE(app.waitForStarted(10000)) << app.errorString().toStdString();

    // The tray icon, once the tray host has embedded it (a small window away from the origin).
    const auto icon = waitForWindow([](const QRect &r) { return r.width() <= 64 && r.height() <= 64 && r.x() > 0; },
                                    "tray icon", 20000);
    ASSERT_TRUE(icon);
    ASSERT_TRUE(click(icon->center()));
    const auto panel = waitForWindow([](const QRect &r) { return r.width() == MenuBarPanelView::kWidth; }, "panel");
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->height(), panelLayout.height()) << "the panel here is laid out like the application's";

    // Start Recording: the recording pill comes up.
    ASSERT_TRUE(click(panel->topLeft() + startRow));
    ASSERT_TRUE(waitForWindow([&](const QRect &r) { return r == recordingFrame; }, "recording pill"));
    QElapsedTimer recording;
    recording.start();

    // Speech into the microphone while the recording runs.
    const auto player = Speech::play(home.path(), narration);
    ASSERT_TRUE(player);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(player->exitCode(), 0) << player->readAllStandardError().toStdString();
    // The tail of the speech reaches the file, and the recording outlasts the first frame time.
    const qint64 until = std::max<qint64>(recording.elapsed() + 500, 3000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording.elapsed() >= until; }, 10000));
    EXPECT_FALSE(recordingFiles(temporary).isEmpty()) << "the recording is written in the private temporary folder";

    // Stop on the pill: the run goes to the service and ends in the result pill.
    ASSERT_TRUE(click(recordingFrame.topLeft() + stopButton));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.requests(QStringLiteral("chat/completions")).size() == 1; }, 60000))
        << "requests received: " << service.requests().size()
        << "; the application's windows: " << describe(visibleWindows(app.processId())).toStdString();
    const auto transcription = service.requests(QStringLiteral("audio/transcriptions"));
    ASSERT_EQ(transcription.size(), 1);
    EXPECT_EQ(transcription[0].header("Authorization"), QByteArray("Bearer ") + kApiKey.toUtf8());
    // The uploaded narration holds the speech.
    const auto form = ModelRequestContents::transcriptionForm(transcription[0]);
    ASSERT_TRUE(form);
    const auto audio = ModelRequestContents::formPart(*form, "file");
    ASSERT_TRUE(audio);
    const QString uploaded = home.filePath(QStringLiteral("uploaded.m4a"));
    {
        QFile file(uploaded);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(audio->data) == audio->data.size());
    }
    EXPECT_GT(MovieProbe::rms(MovieProbe::audioSamples(uploaded)), 0.01) << "no speech in the narration";
    EXPECT_EQ(service.requests(QStringLiteral("chat/completions"))[0].header("Authorization"),
              QByteArray("Bearer ") + kApiKey.toUtf8());
    const auto result = waitForWindow([&](const QRect &r) { return r == resultFrame; }, "result pill");
    ASSERT_TRUE(result);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const RecentPromptStore history(historyFile);
        return !history.prompts().isEmpty();
    }, 10000)) << "no prompt in " << historyFile.toStdString();
    const RecentPromptStore history(historyFile);
    ASSERT_EQ(history.prompts().size(), 1);
    EXPECT_EQ(history.prompts().first().prompt, answer.trimmed());

    // Copy puts the prompt on the clipboard (which held something else before).
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before the copy"));
    ASSERT_TRUE(click(resultFrame.topLeft() + copyButton));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clipboard->text() == answer; }, 10000))
        << "clipboard: " << clipboard->text().toStdString();

    // Dismissing puts the pill away and leaves no recording behind.
    ASSERT_TRUE(click(resultFrame.topLeft() + dismissButton));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !visibleWindows(app.processId()).contains(resultFrame); }, 10000))
        << "the pill stays after dismiss";
    EXPECT_TRUE(QTest::qWaitFor([&] { return recordingFiles(temporary).isEmpty(); }, 10000))
        << "left in " << temporary.toStdString() << ": " << recordingFiles(temporary).join(QStringLiteral(", ")).toStdString();

    // Quit from the panel ends the application cleanly.
    ASSERT_TRUE(click(icon->center()));
    const auto panelAgain = waitForWindow([](const QRect &r) { return r.width() == MenuBarPanelView::kWidth; }, "panel");
    ASSERT_TRUE(panelAgain);
    ASSERT_EQ(panelAgain->height(), panelLayout.height());
    ASSERT_TRUE(click(panelAgain->topLeft() + quitRow));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 10000)) << "Quit Lumko did not end it";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(ApplicationEndToEndTest, TerminationSignalsEndItCleanlyAndLeaveNothingOfTheSessionBehind)
{
    const QString temporary = homePath(QStringLiteral("cache/Lumko/tmp"));
    const QString lock = temporary + QStringLiteral("/instance.lock");
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        FakeModelService service;
        ASSERT_TRUE(launchUntilTrayIcon(service.baseUrl()));
        ASSERT_TRUE(QFileInfo::exists(lock));
        // What a run of this session keeps for a retry, or a stage was still making.
        ASSERT_TRUE(QDir().mkpath(temporary + QStringLiteral("/lumko-work-ABC/frames")));
        QFile leftover(temporary + QStringLiteral("/lumko-0000.mov"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();

        ASSERT_EQ(::kill(pid_t(app.processId()), signal), 0);
        ASSERT_TRUE(app.waitForFinished(15000)) << "the signal did not end it";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0);
        EXPECT_FALSE(QFileInfo::exists(lock)) << "the instance lock stays behind";
        EXPECT_TRUE(recordingFiles(temporary).isEmpty())
            << "left in " << temporary.toStdString() << ": " << recordingFiles(temporary).join(QStringLiteral(", ")).toStdString();
    }
}

// A sound server that keeps its connections but answers nothing (halted, as a hung one behaves)
// neither freezes the application nor keeps a termination signal from ending it: the hot key
// sends the user to the setup's microphone step, and SIGTERM ends it.
TEST_F(ApplicationEndToEndTest, WhileTheSoundServerIsStuckTheHotKeyAnswersAndSigtermEndsIt)
{
    RestartableSoundServer sound; // the application's sound server: the lookup it inherits points here
    ASSERT_TRUE(sound.start());
    {
        UserDefaults defaults(defaultsFilePath());
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    }
    FakeModelService service;
    ASSERT_TRUE(launchUntilTrayIcon(service.baseUrl()));

    FrozenSoundServer frozen(sound.processId());
    ASSERT_TRUE(frozen.isFrozen());
    ASSERT_TRUE(key(QStringLiteral("super+shift+r")));
    EXPECT_TRUE(QTest::qWaitFor([] { return windowNamed(QStringLiteral("Lumko — Setup")).has_value(); }, 10000))
        << "the hot key showed nothing";
    ASSERT_EQ(::kill(pid_t(app.processId()), SIGTERM), 0);
    EXPECT_TRUE(app.waitForFinished(5000)) << "SIGTERM did not end it";
}
