// The recording road from the real global hot key on the headless desktop: the application built
// over fakes of the recording session and the permissions, with the real X11 grab, window list
// and overlay. Run under scripts/headless-desktop.
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/gui/X11GlobalShortcut.h"
#include "platform/linux/gui/X11WindowList.h"
#include "support/DisplayWait.h"
#include "support/FakeAppServices.h"
#include "app/AppState.h"
#include "app/LaunchTasks.h"
#include "program/LumkoApp.h"
#include "app/PermissionsManager.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingState.h"
#include "selector/AreaSelectorWindow.h"
#include "selector/AreaSelectorWindowController.h"
#include "support/FakeAppWindows.h"
#include "support/FakeLoginItemService.h"
#include "support/FakePermissionBackend.h"
#include "support/FakeRecordingSession.h"
#include "support/FakeRunServices.h"
#include "support/LogCapture.h"
#include "support/ManualTimerSource.h"
#include "support/OtherClientKeyGrab.h"
#include "support/XdoTool.h"
#include "settings/SettingsView.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "app/GlobalShortcuts.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void pressHotKey()
{
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+r")});
}

class RecordingHotKeyDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        ASSERT_TRUE(dir.isValid());
        LaunchTasks::resetForTesting();
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    }
    void TearDown() override { LaunchTasks::resetForTesting(); }

    std::unique_ptr<LumkoApp> build(bool tray = false)
    {
        LumkoApp::Services services = fakeAppServices(defaults, timers, sessions, run, dir.path());
        // The desktop's own key grab, window list and microphones: the road from the real key press.
        services.platform.makeGlobalShortcut = &X11GlobalShortcut::create;
        services.platform.windowList = std::make_shared<X11WindowList>();
        services.platform.capture.microphones = std::make_shared<PulseMicrophoneService>();
        services.launchTasks = LaunchTasks{};
        services.showTrayIcon = tray;
        return std::make_unique<LumkoApp>(std::move(services));
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    ManualTimerSource timers;
    FakeSessionFactory sessions{dir.path()};
    FakeRunServices run;
};

} // namespace

TEST_F(RecordingHotKeyDesktopTest, TheHotKeyOpensTheSelectorWhoseSelectionStartsAndStopsTheRecording)
{
    auto app = build();
    AreaSelectorWindowController &selector = app->areaSelectorController();
    QScreen *screen = QGuiApplication::primaryScreen();
    xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("450")});

    pressHotKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return selector.window() != nullptr; }, 10000)) << "the hot key opened nothing";
    AreaSelectorWindow *overlay = selector.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    EXPECT_EQ(overlay->geometry(), screen->geometry());

    pressHotKey(); // already up: nothing changes
    DisplayWait::drain(); // the press has been handled
    EXPECT_EQ(selector.window(), overlay);

    xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300"),
             QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("450"), QStringLiteral("mouseup"),
             QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions.count() == 1; }, 10000)) << "no recording started";
    EXPECT_EQ(selector.window(), nullptr);
    auto session = sessions.last();
    ASSERT_TRUE(session->selection);
    EXPECT_EQ(session->selection->rect, QRectF(200, 150, 400, 300));
    EXPECT_EQ(session->selection->screenLocalizedName, screen->name());
    session->startSucceeds();
    ASSERT_TRUE(app->appState().isRecordingActive());

    pressHotKey(); // the same key stops it
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->stopCalls == 1; }, 10000));
    EXPECT_EQ(selector.window(), nullptr);
}

TEST_F(RecordingHotKeyDesktopTest, AChordHeldByAnotherProgramIsLoggedAndTheApplicationRuns)
{
    OtherClientKeyGrab other(KeyChord::defaultRecording());
    ASSERT_TRUE(other.holds());
    LogCapture log;
    auto app = build();
    EXPECT_TRUE(log.summary().contains(
        QStringLiteral("hotkey|error|toggleRecording not grabbed — Super+Shift+R is held by another program")))
        << log.summary().join(QLatin1Char('\n')).toStdString();
    app->permissions().refresh();
    EXPECT_NE(app->permissions().accessibilityStatus(), PermissionStatus::granted);
    pressHotKey();
    ASSERT_TRUE(other.receivesPress()) << "the press went elsewhere";
    DisplayWait::drain();
    EXPECT_EQ(app->areaSelectorController().window(), nullptr) << "the other program has the key";
}

TEST_F(RecordingHotKeyDesktopTest, AChordLetGoByAnotherProgramIsTakenWhenTheSettingsOpenAndOnlyThenAdvertised)
{
    OtherClientKeyGrab other(KeyChord::defaultRecording());
    ASSERT_TRUE(other.holds());
    auto app = build(true);
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::none()) << "the panel offers a chord that does nothing";

    other.release();
    app->openSettings();
    EXPECT_EQ(app->globalShortcuts().grabOutcome(ShortcutName::toggleRecording()), GlobalShortcut::GrabOutcome::grabbed);
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::hotkey(QStringLiteral("Super+Shift+R")));
    app->settingsWindow()->close();

    pressHotKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->areaSelectorController().window() != nullptr; }, 10000))
        << "the key reaches Lumko now";
}
