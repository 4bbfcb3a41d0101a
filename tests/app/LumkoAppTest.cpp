/*
 * Tests the assembled application against fakes, with no real capture, tray or permission prompts.
 * The fixture fills LumkoApp::Services with a fake session factory, fake run services and settings
 * in a temporary directory. It also adds a permissions manager whose fake backend already allows
 * screen capture and the microphone, a fake login item service, and three launch tasks that only
 * record their names. Each test calls build(), then drives the app through its accessors, a click
 * on the menu bar panel and the reply handles the fakes keep. LaunchTasks::resetForTesting runs
 * around every test because launch tasks are expected to run once per process.
 */
#include "app/AppState.h"
#include "app/LaunchAtLoginController.h"
#include "app/LumkoApp.h"
#include "app/PermissionsManager.h"
#include "app/RecentPromptStore.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingState.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "status/PillHostView.h"
#include "status/PillWindowController.h"
#include "status/RecordingFocusView.h"
#include "status/RecordingFocusWindowController.h"
#include "support/FakeAppWindows.h"
#include "support/FakeLoginItemService.h"
#include "support/FakePermissionBackend.h"
#include "support/FakeRecordingSession.h"
#include "support/FakeRunServices.h"
#include "support/LogCapture.h"
#include "support/ManualTimerSource.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class LumkoAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Clearing the once-per-process record lets the first build in each test run all three
        // launch tasks again. TearDown clears it as well, so no later test inherits this test's
        // record.
        LaunchTasks::resetForTesting();
    }
    void TearDown() override { LaunchTasks::resetForTesting(); }

    // loginItemEnabled seeds what the fake login item service reports at build time, and tray
    // becomes showTrayIcon. Each call makes a fresh app over the same defaults file, session
    // factory and run fakes.
    std::unique_ptr<LumkoApp> build(bool loginItemEnabled = false, bool tray = true)
    {
        LumkoApp::Services services;
        services.makeSession = sessions.factory();
        services.run = run.services();
        services.defaults = &defaults;
        // The factory receives the app's UserDefaults. Its backend answers preflight true and
        // microphone authorized, so a recording can start without asking. It shares the fixture's
        // timers.
        services.makePermissions = [this](UserDefaults &d) {
            auto backend = std::make_unique<FakePermissionBackend>();
            backend->preflight = true;
            backend->microphone = PermissionBackend::MicrophoneAuthorization::authorized;
            return std::make_unique<PermissionsManager>(d, std::move(backend), std::make_unique<FakeAppWindows>(), timers);
        };
        auto loginItems = std::make_unique<FakeLoginItemService>();
        loginItems->enabled = loginItemEnabled;
        services.loginItems = std::move(loginItems);
        services.recentPromptsFile = dir.filePath(QStringLiteral("recent_prompts.json"));
        // Each task appends its own name to launched, so one list comparison checks both which
        // tasks ran and in what order.
        services.launchTasks = LaunchTasks{[this] { launched << QStringLiteral("crash reporting"); },
                                           [this] { launched << QStringLiteral("breadcrumb"); },
                                           [this] { launched << QStringLiteral("sweep"); }};
        services.showTrayIcon = tray;
        return std::make_unique<LumkoApp>(std::move(services));
    }

    QTemporaryDir dir;
    // Declared after dir because members initialise in declaration order. The settings path needs
    // the temporary directory to exist first.
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    ManualTimerSource timers;
    // Records every session the app asks for. Tests read sessions.count() and sessions.last() to
    // inspect and drive them.
    FakeSessionFactory sessions{dir.path()};
    FakeRunServices run;
    QStringList launched;
};

// shouldPresentOnboardingAtLaunch is static and follows the stored completion flag. It is true
// before setup is marked done, and false on the next build once the first app has set it.
TEST_F(LumkoAppTest, LaunchTasksRunOncePerProcessAndOnboardingIsReadAtEveryBuild)
{
    auto first = build();
    EXPECT_EQ(launched, (QStringList{QStringLiteral("crash reporting"), QStringLiteral("breadcrumb"), QStringLiteral("sweep")}));
    EXPECT_TRUE(LumkoApp::shouldPresentOnboardingAtLaunch()) << "onboarding never completed";

    first->onboarding().setHasCompletedOnboarding(true);
    first.reset();
    auto second = build();
    EXPECT_EQ(launched.size(), 3) << "built again: nothing runs twice";
    EXPECT_FALSE(LumkoApp::shouldPresentOnboardingAtLaunch());
}

// With the tray off, the login switch starts from whatever the fake login item service reports, in
// both directions.
TEST_F(LumkoAppTest, LaunchAtLoginStartsFromTheSystemRecord)
{
    EXPECT_FALSE(build(false, false)->launchAtLogin().isEnabled());
    EXPECT_TRUE(build(true, false)->launchAtLogin().isEnabled());
}

// A click on the panel's recording row asks for one session with no selection and an empty
// microphone id. Once the fake start succeeds, the pill shows, no recording focus window exists
// and permission monitoring is on.
TEST_F(LumkoAppTest, PanelStartRowRecordsTheWholeDisplayWithThePillAndWithoutTheOverlay)
{
    LogCapture logs;
    auto app = build();
    // Offscreen there is no tray host: the application runs on and says why there is no icon.
    EXPECT_EQ(logs.summary().filter(QStringLiteral("no system tray")).size(), 1) << logs.summary().join(u'\n').toStdString();
    ASSERT_NE(app->menuBarExtra(), nullptr);
    QTest::mouseClick(app->menuBarExtra()->panel()->recordingRow(), Qt::LeftButton);
    ASSERT_EQ(sessions.count(), 1);
    EXPECT_EQ(sessions.last()->selection, std::nullopt);
    EXPECT_EQ(sessions.last()->microphoneDeviceId, QString());
    sessions.last()->startSucceeds();

    EXPECT_TRUE(app->appState().isRecordingActive());
    ASSERT_NE(app->pillController().window(), nullptr);
    EXPECT_TRUE(app->pillController().window()->isVisible());
    EXPECT_EQ(app->recordingFocusController().window(), nullptr);
    EXPECT_TRUE(app->menuBarExtra()->isRecordingShown());
    EXPECT_TRUE(app->permissions().isMonitoring()) << "the state's link to the permissions manager";

    // Through to a prompt: it lands in the history through the state's link.
    app->appState().stop();
    // Finalising the capture turns off monitoring and the recording indicator before any
    // processing reply arrives.
    sessions.last()->completeFinalization();
    EXPECT_FALSE(app->permissions().isMonitoring());
    EXPECT_FALSE(app->menuBarExtra()->isRecordingShown());
    ProcessedRecording recording;
    recording.workingDirectory = dir.filePath(QStringLiteral("lumko-work-1"));
    recording.audioURL = recording.workingDirectory + QStringLiteral("/audio.m4a");
    recording.duration = MediaTime{20, 1};
    // The three run calls are answered in pipeline order: process, then transcribe, then generate.
    // Only after the last reply does the state read done and the prompt appear in the recent
    // prompts store.
    run.processCalls.back().reply->resolve(recording);
    run.transcribeCalls.back().reply->resolve(Transcript{{{0, 2, QStringLiteral("Make it blue.")}}, QStringLiteral("Make it blue.")});
    run.generateCalls.back().reply->resolve(PromptGenerationResult{QStringLiteral("# Make it blue"), {1, 1, QStringLiteral("model")}});
    ASSERT_EQ(app->appState().state(), RecordingState::done());
    ASSERT_EQ(app->recentPrompts().prompts().size(), 1);
    EXPECT_EQ(app->recentPrompts().prompts().first().prompt, QStringLiteral("# Make it blue"));
}

TEST_F(LumkoAppTest, SettingsOnlyLogsAndTheSetupWindowNeedsItsOpener)
{
    auto app = build(false, false);
    // The capture starts after build(), so only lines from openSettings and
    // applicationDidFinishLaunching are counted, each expected exactly once.
    LogCapture logs;
    app->openSettings();
    app->applicationDidFinishLaunching(); // onboarding incomplete: asks for the setup window
    const QStringList lines = logs.summary();
    EXPECT_TRUE(lines.filter(QStringLiteral("settings window requested")).size() == 1) << lines.join(u'\n').toStdString();
    // No setup window has registered its opener in this test.
    EXPECT_TRUE(lines.filter(QStringLiteral("requestOpenOnboarding is nil")).size() == 1) << lines.join(u'\n').toStdString();
}

} // namespace
