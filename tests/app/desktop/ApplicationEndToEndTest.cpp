// The real application (its test build, aimed at the loopback service) driven the way a user
// drives it on the headless desktop: a click on the tray icon, "Start Recording" in the panel,
// speech into the microphone, Stop and Copy on the pill, dismiss, quit from the panel. Run under
// scripts/headless-desktop. Widget positions come from the same views laid out in this process
// (same display, fonts and style); the windows themselves are found by the application's pid.
#include "app/KeychainStore.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingState.h"
#include "platform/linux/QtKeychainSecretStore.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "status/PillPlacement.h"
#include "status/PillView.h"
#include "status/ScreenInfo.h"
#include "support/AppStateDriver.h"
#include "support/FakeModelService.h"
#include "support/ModelRequestContents.h"
#include "support/MovieProbe.h"
#include "support/ServiceFixtures.h"
#include "support/Speech.h"
#include "support/WaitForTask.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

using Reply = FakeModelService::Reply;

namespace {

const QString kApiKey = QStringLiteral("sk-end-to-end");

// The test build of the application next to the test programs in the build tree.
QString applicationPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/lumko_testbuild"));
}

// Standard output of a tool, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool click(const QPoint &at)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                           QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

// The frames (root coordinates) of the process's mapped windows.
QList<QRect> visibleWindows(qint64 pid)
{
    QList<QRect> frames;
    const auto ids = run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    if (!ids) // no window at all is a failed search too
        return frames;
    for (const QString &id : ids->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        if (!shell)
            continue; // gone meanwhile
        QHash<QString, int> values;
        for (const QString &line : shell->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto pair = line.split(QLatin1Char('='));
            if (pair.size() == 2)
                values.insert(pair[0], pair[1].toInt());
        }
        frames << QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                        values.value(QStringLiteral("HEIGHT")));
    }
    return frames;
}

QString describe(const QList<QRect> &frames)
{
    QStringList parts;
    for (const QRect &r : frames)
        parts << QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    return parts.join(QStringLiteral(", "));
}

// Lays a widget out without putting it on the display.
void layOut(QWidget &widget)
{
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(widget.sizeHint());
    widget.show();
    QCoreApplication::processEvents();
}

QPoint centreOf(const QWidget &root, const QString &objectName)
{
    const auto *child = root.findChild<QWidget *>(objectName);
    return child ? child->mapTo(&root, child->rect().center()) : QPoint(-1, -1);
}

QStringList recordingFiles(const QString &directory)
{
    return QDir(directory).entryList({QStringLiteral("lumko-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

class ApplicationEndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        ASSERT_TRUE(QFileInfo::exists(applicationPath()))
            << "build the lumko_testbuild target first: " << applicationPath().toStdString();
        ASSERT_TRUE(home.isValid());
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
        if (HasFailure()) {
            std::fprintf(stderr, "--- application output ---\n%s\n%s\n--- end ---\n", app.readAllStandardOutput().constData(),
                         app.readAllStandardError().constData());
        }
        (void)waitForTask(KeychainStore::forApiKey(keyring).remove());
    }

    QString homePath(const QString &relative) const { return home.filePath(relative); }

    // The application's own folders in this test's home; display, D-Bus session (keyring), sound
    // server and runtime folder (instance lock) are the desktop's.
    QProcessEnvironment environment(const QUrl &serviceBase) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LUMKO_TEST_API_BASE_URL"), serviceBase.toString());
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), homePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), homePath(QStringLiteral("cache")));
        return env;
    }

    // The settings file the application reads, resolved the way it resolves it.
    QString defaultsFilePath() const
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(homePath(QStringLiteral("config"))));
        const QString path = UserDefaults::standardFilePath();
        qputenv("XDG_CONFIG_HOME", saved);
        return path;
    }

    // The frame of a visible window of the application that satisfies `matches`, waited for.
    std::optional<QRect> waitForWindow(const std::function<bool(const QRect &)> &matches, const char *what, int timeoutMs = 10000)
    {
        std::optional<QRect> found;
        QList<QRect> seen;
        (void)QTest::qWaitFor([&] {
            if (app.state() != QProcess::Running)
                return true;
            seen = visibleWindows(app.processId());
            const auto it = std::find_if(seen.begin(), seen.end(), matches);
            if (it != seen.end())
                found = *it;
            return found.has_value();
        }, timeoutMs);
        if (!found)
            ADD_FAILURE() << "no " << what << " window; the application's windows: " << describe(seen).toStdString()
                          << (app.state() == QProcess::Running ? "" : " (the application ended)");
        return found;
    }

    QTemporaryDir home;
    QtKeychainSecretStore keyring;
    QProcess app;
};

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
        app.setProcessEnvironment(environment(service.baseUrl()));
        app.start(applicationPath(), {});
        ASSERT_TRUE(app.waitForStarted(10000)) << app.errorString().toStdString();
        // Up once its tray icon shows; the launch sweep has run by then.
        ASSERT_TRUE(waitForWindow([](const QRect &r) { return r.width() <= 64 && r.height() <= 64 && r.x() > 0; },
                                  "tray icon", 20000));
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
