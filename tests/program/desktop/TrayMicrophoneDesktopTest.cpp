// The tray panel's microphone submenu over a real sound server that is restarted while the
// submenu is open: the application as the program builds it, over fakes except the microphones.
// Run under scripts/headless-desktop.
#include "app/LaunchTasks.h"
#include "app/OnboardingState.h"
#include "common/UserDefaults.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "program/LumkoApp.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "status/MicrophoneMenu.h"
#include "support/FakeAppServices.h"
#include "support/ManualTimerSource.h"
#include "support/RestartableSoundServer.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Passes only if the server's microphone id appears in the open submenu, drops out after the
// server stops and comes back after it restarts, each within the 20-second wait, with the same
// submenu still visible at the end.
TEST(TrayMicrophoneDesktopTest, TheOpenSubmenuShowsTheMicrophoneAgainOnceTheSoundServerIsBack)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
    RestartableSoundServer server;
    ASSERT_TRUE(server.start());
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    ManualTimerSource timers;
    FakeSessionFactory sessions{dir.path()};
    FakeRunServices run;
    // Cleared here and again at the end, so launch-task state neither carries in from nor leaks
    // out to other tests in the process.
    LaunchTasks::resetForTesting();
    LumkoApp::Services services = fakeAppServices(defaults, timers, sessions, run, dir.path());
    // Only the microphone service is real, so the submenu's entries come from whatever the
    // restartable server currently reports.
    services.platform.capture.microphones = std::make_shared<PulseMicrophoneService>();
    services.launchTasks = LaunchTasks{};
    services.showTrayIcon = true;
    auto app = std::make_unique<LumkoApp>(std::move(services));

    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    panel->openMicrophoneMenu();
    MicrophoneMenu *menu = panel->microphoneMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const auto listed = [&] {
        QStringList ids;
        for (const QAction *action : menu->actions())
            ids << MicrophoneMenu::entryID(action);
        return ids;
    };
    // Polls until the server's microphone id is present exactly when `microphone` is true; it
    // gives false after the 20-second timeout, and the expectation then prints the ids the menu
    // shows.
    const auto lists = [&](bool microphone) {
        return QTest::qWaitFor([&] { return listed().contains(RestartableSoundServer::microphoneID) == microphone; }, 20000);
    };
    EXPECT_TRUE(lists(true)) << listed().join(u',').toStdString();

    // The submenu stays open across the stop and the restart, so its entries have to change in
    // place.
    server.stop();
    EXPECT_TRUE(lists(false)) << listed().join(u',').toStdString();
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(lists(true)) << "the server is back: " << listed().join(u',').toStdString();
    EXPECT_TRUE(menu->isVisible()) << "the submenu was not reopened";
    menu->close();
    LaunchTasks::resetForTesting();
}
