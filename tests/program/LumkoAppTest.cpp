/*
 * Drives the whole LumkoApp object through fakes for its platform services, acting as a user would
 * and checking the state, logs, opened URLs and files that result. The fixture's build() wires the
 * app over a temporary folder, a manual timer source, fake recording sessions, run services, a
 * shared secret store and microphone service, a login-item record and a global shortcut whose grab
 * answer the test picks. Launch tasks are process-wide, so SetUp and TearDown reset them around
 * each test. build() records each launch task into `launched` and each opened URL into
 * `openedUrls`, and keeps the last made shortcut in `hotKey`. Several tests build, drop and build
 * again over the same settings file to check what holds across a relaunch.
 */
#include "app/AppState.h"
#include "app/LaunchAtLoginController.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "app/PreferencesStore.h"
#include "app/RecentPromptStore.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingWindow.h"
#include "support/Listed.h"
#include "widgets/UnreadSettingsNotice.h"
#include "program/LumkoApp.h"
#include "settings/AboutSupportSection.h"
#include "settings/CaptureSection.h"
#include "settings/FooterLink.h"
#include "settings/MicrophonePicker.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsView.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "status/MicrophoneMenu.h"
#include "status/PillHostView.h"
#include "status/PillWindowController.h"
#include "status/RecordingFocusView.h"
#include "status/RecordingFocusWindowController.h"
#include "support/FakeAppServices.h"
#include "support/FakeAppWindows.h"
#include "support/FakeCapturePlatform.h"
#include "support/FakeGlobalShortcut.h"
#include "support/FakeLoginItemService.h"
#include "support/FakePermissionBackend.h"
#include "support/FakeRecordingSession.h"
#include "support/FakeRunServices.h"
#include "support/FakeSecretStore.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include "support/LogCapture.h"
#include "support/ManualTimerSource.h"
#include "support/ReadOnlyMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class LumkoAppTest : public ::testing::Test
{
protected:
    // The temporary folder must exist, since the settings file, the session factory's folder and
    // the history file all live in it. LaunchTasks keeps process-wide record of what already ran,
    // so it is reset on both sides of each test, or a later test's build would run no task at all.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        LaunchTasks::resetForTesting();
    }
    void TearDown() override { LaunchTasks::resetForTesting(); }

    // Over `settings` where given, else over `defaults`.
    std::unique_ptr<LumkoApp> build(bool loginItemEnabled = false, bool tray = true, UserDefaults *settings = nullptr)
    {
        // A test that passes its own UserDefaults gets an app over that file, while the fixture's
        // `defaults` stays untouched. loginItemEnabled stands for what the system's login-item
        // record says at launch, and tray false builds the app without a tray icon.
        LumkoApp::Services services = fakeAppServices(settings ? *settings : defaults, timers, sessions, run, dir.path());
        auto loginItems = std::make_unique<FakeLoginItemService>();
        loginItems->enabled = loginItemEnabled;
        services.platform.loginItems = std::move(loginItems);
        // Each task only appends its name, so `launched` shows both which tasks ran and their
        // order: crash reporting, breadcrumb, hot key, sweep.
        services.launchTasks = LaunchTasks{[this] { launched << QStringLiteral("crash reporting"); },
                                           [this] { launched << QStringLiteral("breadcrumb"); },
                                           [this] { launched << QStringLiteral("hot key"); },
                                           [this] { launched << QStringLiteral("sweep"); }};
        services.showTrayIcon = tray;
        services.openUrl = [this](const QUrl &url) { openedUrls << url; };
        services.platform.capture.microphones = microphones;
        services.platform.secrets = secrets;
        // grabAnswer is read only when the app asks for its shortcut during construction, so a
        // test sets it before build() and changes `hotKey->answer` afterwards. The app owns the
        // made object, so `hotKey` points into the current app and is only usable while that app
        // lives.
        services.platform.makeGlobalShortcut = [this] {
            auto made = std::make_unique<FakeGlobalShortcut>();
            made->answer = grabAnswer;
            hotKey = made.get();
            return made;
        };
        return std::make_unique<LumkoApp>(std::move(services));
    }

    QTemporaryDir dir;
    // Members are built in declaration order, so `dir` must stay above `defaults` and `sessions`,
    // which take their paths from it.
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    ManualTimerSource timers;
    FakeSessionFactory sessions{dir.path()};
    FakeRunServices run;
    // Shared with the app through the services, so a test can change the device list or secrets
    // after build and watch the app react.
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeMicrophoneService> microphones = std::make_shared<FakeMicrophoneService>();
    QStringList launched;
    QList<QUrl> openedUrls;
    FakeGlobalShortcut *hotKey = nullptr;
    // The default lets every build grab the chord, and a test that needs a refusal sets `taken`
    // before calling build().
    GlobalShortcut::GrabOutcome grabAnswer = GlobalShortcut::GrabOutcome::grabbed;
};

// The first build runs all four tasks in order. The second build, over the same settings file
// after the flag was written through the first app, runs none. The static onboarding check then
// reads the stored flag as complete.
TEST_F(LumkoAppTest, LaunchTasksRunOncePerProcessAndOnboardingIsReadAtEveryBuild)
{
    auto first = build();
    EXPECT_EQ(launched, (QStringList{QStringLiteral("crash reporting"), QStringLiteral("breadcrumb"), QStringLiteral("hot key"),
                                     QStringLiteral("sweep")}));
    EXPECT_TRUE(LumkoApp::shouldPresentOnboardingAtLaunch()) << "onboarding never completed";

    first->onboarding().setHasCompletedOnboarding(true);
    first.reset();
    auto second = build();
    EXPECT_EQ(launched.size(), 4) << "built again: nothing runs twice";
    EXPECT_FALSE(LumkoApp::shouldPresentOnboardingAtLaunch());
}

TEST_F(LumkoAppTest, RecordingHotKeyIsRegisteredAtLaunchAndShownInThePanel)
{
    LogCapture logs;
    auto app = build();
    ASSERT_NE(hotKey, nullptr);
    EXPECT_EQ(hotKey->chord(), KeyChord::defaultRecording());
    // After the simulated press, queued events are processed before the log is read, so the log
    // line written once the press is handled is counted.
    ASSERT_TRUE(hotKey->press());
    QCoreApplication::processEvents();
    EXPECT_EQ(logs.summary().filter(QStringLiteral("hotkey|default|fired")).size(), 1) << logs.summary().join(u'\n').toStdString();
    // With the chord grabbed, a refresh reads accessibility as granted. The refused-hot-key test
    // reads notDetermined from the same refresh.
    app->permissions().refresh();
    EXPECT_EQ(app->permissions().accessibilityStatus(), PermissionStatus::granted);

    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::hotkey(QStringLiteral("Super+Shift+R")));
    // Changing the chord relabels the panel's recording row at once, with no rebuild of the panel.
    app->globalShortcuts().setShortcut(ShortcutName::toggleRecording(), KeyChord(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K));
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::hotkey(QStringLiteral("Ctrl+Alt+K")));
    // The open panel holds the keyboard: it answers the new chord itself, as its row.
    panel->show();
    // The new chord, typed into the open panel, starts exactly one recording session and closes
    // the panel.
    QTest::keyClick(panel, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_FALSE(panel->isVisible());
    // Clearing the shortcut with nullopt leaves the row with no trailing hint at all.
    app->globalShortcuts().setShortcut(ShortcutName::toggleRecording(), std::nullopt);
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::none());
}

TEST_F(LumkoAppTest, RefusedHotKeyIsLoggedAndTheApplicationRunsOn)
{
    LogCapture logs;
    // Set before build() so the first grab at launch is refused. Built without a tray, the app
    // must still finish every launch task.
    grabAnswer = GlobalShortcut::GrabOutcome::taken;
    auto app = build(false, false);
    EXPECT_EQ(app->globalShortcuts().grabOutcome(ShortcutName::toggleRecording()), GlobalShortcut::GrabOutcome::taken);
    // The logged error names the shortcut by name, the chord in its display form, and the reason.
    EXPECT_TRUE(logs.summary().contains(
        QStringLiteral("hotkey|error|toggleRecording not grabbed — Super+Shift+R is held by another program")));
    app->permissions().refresh();
    EXPECT_EQ(app->permissions().accessibilityStatus(), PermissionStatus::notDetermined);
    EXPECT_EQ(Listed::last(launched), QStringLiteral("sweep")) << "the launch tasks went on";
}

// While another program holds the chord, the panel shows no hint. Each window that shows the chord
// tries the grab again when it opens, and the hint returns once the grab succeeds.
TEST_F(LumkoAppTest, ARefusedHotKeyIsNotAdvertisedAndIsTriedAgainWhenAWindowThatShowsItOpens)
{
    grabAnswer = GlobalShortcut::GrabOutcome::taken;
    auto app = build();
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::none()) << "another program has the chord";

    // The other program lets go: the settings window's opening takes the chord.
    hotKey->answer = GlobalShortcut::GrabOutcome::grabbed;
    app->openSettings();
    EXPECT_EQ(app->globalShortcuts().grabOutcome(ShortcutName::toggleRecording()), GlobalShortcut::GrabOutcome::grabbed);
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::hotkey(QStringLiteral("Super+Shift+R")));
    EXPECT_TRUE(hotKey->press());

    // Lost again; the setup window's opening tries again too.
    hotKey->loseGrab(GlobalShortcut::GrabOutcome::taken);
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::none());
    app->onboardingWindow().open();
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::hotkey(QStringLiteral("Super+Shift+R")));
    app->onboardingWindow().close();
}

TEST_F(LumkoAppTest, LaunchAtLoginStartsFromTheSystemRecord)
{
    // Each build reads the login-item state from the fake system record, not from stored settings.
    EXPECT_FALSE(build(false, false)->launchAtLogin().isEnabled());
    EXPECT_TRUE(build(true, false)->launchAtLogin().isEnabled());
}

// One click on the panel's recording row starts one session with no area selection, meaning the
// whole display, and an empty microphone id, since nothing is stored. A succeeded start shows the
// pill, creates no focus window, marks the tray as recording and starts permission monitoring.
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
    sessions.last()->completeFinalization();
    EXPECT_FALSE(app->permissions().isMonitoring());
    EXPECT_FALSE(app->menuBarExtra()->isRecordingShown());
    ProcessedRecording recording;
    recording.workingDirectory = dir.filePath(QStringLiteral("lumko-work-1"));
    recording.audioURL = recording.workingDirectory + QStringLiteral("/audio.m4a");
    recording.duration = MediaTime{20, 1};
    Listed::last(run.processCalls).reply->resolve(recording);
    Listed::last(run.transcribeCalls).reply->resolve(Transcript{{{0, 2, QStringLiteral("Make it blue.")}}, QStringLiteral("Make it blue.")});
    Listed::last(run.generateCalls).reply->resolve(PromptGenerationResult{QStringLiteral("# Make it blue"), {1, 1, QStringLiteral("model")}});
    // Once generation resolves, the state is done and the prompt's text is the one entry in the
    // recent-prompts history.
    ASSERT_EQ(app->appState().state(), RecordingState::done());
    ASSERT_EQ(app->recentPrompts().prompts().size(), 1);
    EXPECT_EQ(app->recentPrompts().prompts().first().prompt, QStringLiteral("# Make it blue"));
}

TEST_F(LumkoAppTest, SettingsOpenOnceAndARaisedWindowIsTheSameOne)
{
    // The settings window is made on first open. A second open raises the same object and keeps
    // its page.
    auto app = build(false, false);
    EXPECT_EQ(app->settingsWindow(), nullptr) << "never opened at launch";
    app->openSettings();
    QPointer<SettingsView> first = app->settingsWindow();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Lumko Settings"));
    EXPECT_EQ(first->width(), 720);
    first->setRoute(SettingsView::Route::recentPrompts);
    app->openSettings();
    EXPECT_EQ(app->settingsWindow(), first.data());
    EXPECT_EQ(first->route(), SettingsView::Route::recentPrompts) << "raising keeps the page";

    // Closed, it is gone; the next opening starts on the root page.
    first->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); }, 2000));
    app->openSettings();
    ASSERT_TRUE(app->settingsWindow());
    EXPECT_EQ(app->settingsWindow()->route(), SettingsView::Route::root);
}

// The tray panel's rows reach what the settings window offers: the window itself, its Recent
// Prompts page, its hot-key row, its links, and the microphone it stores.
TEST_F(LumkoAppTest, TrayPanelRowsLeadToTheSettingsAndWhatTheyOffer)
{
    auto app = build();
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    // Opens the panel, clicks the row with the given label and checks that the panel stays open
    // only for the microphone row, which opens a submenu. Every other row closes the panel.
    const auto click = [&](const QString &label) {
        panel->show();
        QTest::mouseClick(panel->row(label), Qt::LeftButton);
        EXPECT_EQ(panel->isVisible(), label == MenuBarPanelView::microphoneLabel) << label.toStdString();
    };

    click(MenuBarPanelView::openLumkoLabel);
    QPointer<SettingsView> window = app->settingsWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->route(), SettingsView::Route::root);

    click(MenuBarPanelView::recentPromptsLabel);
    EXPECT_EQ(app->settingsWindow(), window.data()) << "the open window, raised";
    EXPECT_EQ(window->route(), SettingsView::Route::recentPrompts);

    // From anywhere on the page (or the other page): back on the root page, the hot-key row in
    // view, its control holding the keyboard.
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    click(MenuBarPanelView::hotkeyLabel);
    window = app->settingsWindow();
    ASSERT_TRUE(window);
    // Maps the hot-key row's top-left corner into the scroll area's viewport and checks that the
    // row's whole rectangle lies inside the visible part.
    const auto hotkeyRowInView = [&] {
        QWidget *row = window->captureSection()->hotkeyRow();
        const QRect shown(row->mapTo(window->scrollArea()->viewport(), QPoint(0, 0)), row->size());
        return window->scrollArea()->viewport()->rect().contains(shown);
    };
    EXPECT_TRUE(hotkeyRowInView());
    EXPECT_EQ(window->focusWidget(), window->captureSection()->hotkeyRow()->trailing());
    // At the minimum height the content no longer fits, so the vertical scroll bar gains range.
    // The range is awaited because it appears only after the layout runs. Scrolling to the bottom
    // pushes the row out of view, so the next click must both switch the page and scroll back.
    window->resize(window->width(), SettingsView::kMinimumHeight);
    QScrollBar *scroll = window->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->maximum() > 0; }, 2000));
    scroll->setValue(scroll->maximum());
    ASSERT_FALSE(hotkeyRowInView()) << "scrolled away";
    window->setRoute(SettingsView::Route::recentPrompts);
    click(MenuBarPanelView::hotkeyLabel);
    EXPECT_EQ(window->route(), SettingsView::Route::root);
    EXPECT_TRUE(hotkeyRowInView());
    EXPECT_EQ(window->focusWidget(), window->captureSection()->hotkeyRow()->trailing());

    // The same addresses as the settings' footer link and "Send Feedback" row.
    click(MenuBarPanelView::helpCenterLabel);
    click(MenuBarPanelView::sendFeedbackLabel);
    AboutSupportSection *about = window->aboutSupportSection();
    for (FooterLink *link : about->findChildren<FooterLink *>()) {
        if (link->text() == QStringLiteral("Website"))
            QTest::mouseClick(link, Qt::LeftButton);
    }
    QTest::mouseClick(about->feedbackRow(), Qt::LeftButton);
    ASSERT_EQ(openedUrls.size(), 4);
    EXPECT_EQ(openedUrls.mid(0, 2), openedUrls.mid(2, 2));
    EXPECT_EQ(openedUrls.at(0).scheme(), QStringLiteral("https"));
    EXPECT_EQ(openedUrls.at(1).scheme(), QStringLiteral("mailto"));

    // The microphones as the area selector lists them; the pick is stored and the settings' picker
    // shows it.
    click(MenuBarPanelView::microphoneLabel);
    MicrophoneMenu *menu = panel->microphoneMenu();
    ASSERT_NE(menu, nullptr);
    QStringList ids;
    // entryID gives an empty id for the first entry, the system default, followed by the fake's
    // two devices in list order.
    for (const QAction *action : menu->actions())
        ids << MicrophoneMenu::entryID(action);
    EXPECT_EQ(ids, (QStringList{QString(), QStringLiteral("mic-a"), QStringLiteral("mic-b")}));
    // The label is wrapped in the Unicode first-strong-isolate and pop-directional-isolate marks,
    // so it keeps its own text direction inside the menu.
    EXPECT_EQ(Listed::first(menu->actions())->text(), QStringLiteral("\u2068System Default\u2069"));
    EXPECT_EQ(menu->chosenAction(), Listed::first(menu->actions())) << "nothing stored: the system default";
    // Triggering the third entry (index 2, "mic-b") stores that id. The open settings window's
    // picker shows it too, with no reopening.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(app->preferences().microphoneDeviceID(), QStringLiteral("mic-b"));
    EXPECT_EQ(window->captureSection()->microphonePicker()->currentData().toString(), QStringLiteral("mic-b"));
}

// The tray's microphone submenu follows the sound server while it is open. While the stored
// microphone is gone, the check is on what a recording would read instead: the system default.
TEST_F(LumkoAppTest, TrayMicrophoneSubmenuFollowsTheDevicesAndChecksWhatARecordingReads)
{
    // The stored id names a device the fake service does not list, so the submenu opens with the
    // system default checked, as a recording would read it.
    auto app = build();
    app->preferences().setMicrophoneDeviceID(QStringLiteral("usb-headset"));
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    panel->show();
    QTest::mouseClick(panel->row(MenuBarPanelView::microphoneLabel), Qt::LeftButton);
    MicrophoneMenu *menu = panel->microphoneMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->isVisible());
    const auto listed = [&] {
        QStringList ids;
        for (const QAction *action : menu->actions())
            ids << MicrophoneMenu::entryID(action);
        return ids;
    };
    const auto checked = [&] { return menu->chosenAction() ? MicrophoneMenu::entryID(menu->chosenAction()) : QStringLiteral("none"); };
    EXPECT_EQ(listed(), (QStringList{QString(), QStringLiteral("mic-a"), QStringLiteral("mic-b")}));
    EXPECT_EQ(checked(), QString()) << "the stored headset is not plugged in: System Default";

    // Plugged in while the submenu is open: listed, and checked, since a recording would read it.
    microphones->deviceList.push_back({QStringLiteral("usb-headset"), QStringLiteral("USB Headset")});
    microphones->announceChange();
    EXPECT_EQ(listed(), (QStringList{QString(), QStringLiteral("mic-a"), QStringLiteral("mic-b"), QStringLiteral("usb-headset")}));
    EXPECT_EQ(checked(), QStringLiteral("usb-headset"));

    // The server stops answering: none is listed but the headset, by its name and checked, for it
    // may well be there still. Then it answers again.
    microphones->stopAnswering();
    microphones->announceChange();
    EXPECT_EQ(listed(), (QStringList{QString(), QStringLiteral("usb-headset")}));
    EXPECT_EQ(checked(), QStringLiteral("usb-headset"));
    EXPECT_EQ(menu->chosenAction()->text(), QStringLiteral("\u2068USB Headset\u2069"));
    microphones->serverAnswers = true;
    microphones->deviceList = microphones->listBeforeSilence;
    microphones->announceChange();
    EXPECT_EQ(listed(), (QStringList{QString(), QStringLiteral("mic-a"), QStringLiteral("mic-b"), QStringLiteral("usb-headset")}));

    // Pulled out again, with another: gone from the submenu, the check back on the default.
    microphones->deviceList.erase(microphones->deviceList.begin() + 1, microphones->deviceList.end());
    microphones->announceChange();
    EXPECT_EQ(listed(), (QStringList{QString(), QStringLiteral("mic-a")}));
    EXPECT_EQ(checked(), QString());
    EXPECT_EQ(app->preferences().microphoneDeviceID(), QStringLiteral("usb-headset")) << "the choice is kept for its return";

    // Hiding the submenu must drop every live device watch.
    menu->hide();
    EXPECT_EQ(microphones->liveWatches(), 0) << "closed, the submenu stops following";
}

TEST_F(LumkoAppTest, SettingsAndSetupWindowsOpenCentredOnTheScreen)
{
    auto app = build(false, false);
    // Only the available area is compared against, excluding panels the screen reserves.
    // Horizontal centring is allowed one pixel of rounding. Vertical centring may drift by up to
    // one title-bar height, and the window's top must still leave a title bar's room inside the
    // area.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    app->openSettings();
    app->openOnboarding();
    for (QWidget *window : {static_cast<QWidget *>(app->settingsWindow()), static_cast<QWidget *>(&app->onboardingWindow())}) {
        ASSERT_NE(window, nullptr);
        SCOPED_TRACE(window->windowTitle().toStdString());
        // With room above it for the title bar the window manager adds.
        const QRect placed = window->geometry();
        const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
        EXPECT_LE(std::abs(placed.center().x() - area.center().x()), 1);
        EXPECT_LE(std::abs(placed.center().y() - area.center().y()), titleBar);
        EXPECT_GE(placed.top() - titleBar, area.top());
        EXPECT_TRUE(area.contains(placed));
    }
}

TEST_F(LumkoAppTest, SetupWindowOpensAtLaunchOnlyWhileOnboardingIsIncomplete)
{
    // A stored step of 2 with onboarding incomplete opens the setup window at launch on the
    // microphone step.
    defaults.setValue(OnboardingState::currentStepKey, 2);
    auto app = build(false, false);
    app->applicationDidFinishLaunching();
    ASSERT_TRUE(app->onboardingWindow().isVisible());
    EXPECT_EQ(app->onboardingWindow().windowTitle(), QStringLiteral("Lumko — Setup"));
    EXPECT_EQ(app->onboardingWindow().content()->shownStep(), OnboardingStep::microphone);
    app->onboardingWindow().close();

    // After completion, a relaunch over the same settings opens no setup window at launch, yet an
    // explicit request still opens it.
    app->onboarding().setHasCompletedOnboarding(true);
    app.reset();
    auto relaunched = build(false, false);
    relaunched->applicationDidFinishLaunching();
    EXPECT_FALSE(relaunched->onboardingWindow().isVisible());
    // Asked for later (the hot-key gate, the panel), it opens.
    relaunched->openOnboarding();
    EXPECT_TRUE(relaunched->onboardingWindow().isVisible());
}

} // namespace

// Settings that could not be read open the setup as on a first launch: it says why, and so does
// the settings window.
TEST_F(LumkoAppTest, SettingsThatCouldNotBeReadAreSaidInTheSetupAndTheSettings)
{
    // The settings file is written as malformed JSON in its own subfolder. Opening it must keep
    // the unreadable file beside it under a ".unreadable-" suffix, and the notice names that
    // folder.
    const QString path = dir.filePath(QStringLiteral("unread/settings.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"qm.onboarding.hasCompletedOnboarding\": true,,}");
    }
    UserDefaults unread(path);
    // Unreadable settings are treated as a first launch, so the setup opens.
    auto app = build(false, false, &unread);
    app->applicationDidFinishLaunching();
    ASSERT_TRUE(app->onboardingWindow().isVisible()) << "the setup opens as on a first launch";
    const UnreadSettingsNotice *notice = app->onboardingWindow().content()->unreadSettingsNotice();
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().startsWith(QStringLiteral("Your saved settings could not be read (malformed JSON")))
        << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("the old file was kept as %1/settings.json.unreadable-").arg(QFileInfo(path).absolutePath())));
    app->onboardingWindow().close();

    // The settings window carries the same notice, with exactly the same text.
    app->openSettings();
    ASSERT_TRUE(app->settingsWindow());
    EXPECT_TRUE(app->settingsWindow()->unreadSettingsNotice()->isVisible());
    EXPECT_EQ(app->settingsWindow()->unreadSettingsNotice()->text(), notice->text());
    app->settingsWindow()->close();
}

// A clear the history file could not take (a link, refused) is kept beside the settings: a quit
// before the file is mended does not bring the cleared prompts back.
TEST_F(LumkoAppTest, AClearOfAnUnreadHistoryHoldsAcrossARestart)
{
    // The history path is made a symbolic link to another file holding one prompt. The store
    // refuses to load through the link, so it reports a load error.
    const QString history = dir.filePath(QStringLiteral("recent_prompts.json"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.json"));
    {
        RecentPromptStore earlier(elsewhere);
        earlier.add(QStringLiteral("cleared"));
    }
    ASSERT_TRUE(QFile::link(elsewhere, history));
    {
        auto app = build(false, false);
        ASSERT_TRUE(app->recentPrompts().loadError());
        // The clear cannot be written to the history file, so it must be kept as a pending flag in
        // the settings. Termination flushes that flag.
        app->recentPrompts().clear();
        app->applicationWillTerminate();
    }
    // The link is replaced by a real copy that still holds the cleared prompt. The relaunch must
    // apply the pending clear, leaving the store and the file empty, and then drop the flag. The
    // flag is checked by reading the settings file afresh from disk.
    ASSERT_TRUE(QFile::remove(history));
    ASSERT_TRUE(QFile::copy(elsewhere, history));
    auto relaunched = build(false, false);
    EXPECT_TRUE(relaunched->recentPrompts().prompts().isEmpty());
    EXPECT_TRUE(RecentPromptStore(history).prompts().isEmpty()) << "the file still holds the cleared prompt";
    EXPECT_FALSE(UserDefaults(defaults.filePath()).contains(RecentPromptStore::pendingClearKey));
}

TEST_F(LumkoAppTest, TerminationLetsTheRunGoAndSweepsWhatTheSessionLeft)
{
    // Drives a recording to the processing state and then fails transcription with a network
    // timeout. The failure keeps the working folder and allows a retry.
    auto app = build();
    AppState &state = app->appState();
    state.startRecording(std::nullopt, {});
    auto session = sessions.last();
    session->startSucceeds();
    state.stop();
    session->completeFinalization();
    ASSERT_EQ(state.state(), RecordingState::processing());

    // A failed run keeps its working folder for a retry.
    const QString work = dir.filePath(QStringLiteral("lumko-work-KEPT"));
    ASSERT_TRUE(QDir().mkpath(work));
    ProcessedRecording recording;
    recording.workingDirectory = work;
    recording.audioURL = work + QStringLiteral("/audio.m4a");
    recording.frames.append(ExtractedFrame{work + QStringLiteral("/frame-001.jpg"), MediaTime::fromSeconds(0, 600), 0});
    recording.duration = MediaTime::fromSeconds(5, 600);
    Listed::last(run.processCalls).reply->resolve(recording);
    ASSERT_FALSE(run.transcribeCalls.empty());
    run.transcribeCalls.back().reply->resolve(
        fail(TranscriptionError{TranscriptionError::Kind::network, Error::url(int(UrlErrorCode::timedOut)), 0, {}}));
    ASSERT_TRUE(state.canRetry());
    // Cleared so that only what termination runs shows afterwards.
    launched.clear();

    // Termination discards the retryable run, deletes its working folder, returns the state to
    // idle and runs the sweep task once more.
    app->applicationWillTerminate();
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_EQ(state.state(), RecordingState::idle());
    EXPECT_EQ(launched, QStringList{QStringLiteral("sweep")}) << "what a stage was still making goes too";
}

TEST_F(LumkoAppTest, ChangesThatCouldNotBeSavedAreSavedAtQuitOrLogged)
{
    // Runs twice over a read-only mount of the temporary folder. In both passes the settings and
    // history saves fail while mounted. In the writable pass the mount is removed before quitting,
    // so the quit-time save succeeds and nothing is logged. In the other pass the quit-time save
    // fails again, and each store logs its save failure and the lost changes, with the details
    // redacted. GTEST_SKIP returns from the whole test, so a failed mount skips both passes.
    for (const bool writableAtQuit : {false, true}) {
        SCOPED_TRACE(writableAtQuit ? "writable again at quit" : "still read-only at quit");
        const QString mode = writableAtQuit ? QStringLiteral("explain") : QStringLiteral("instruct");
        const QString prompt = writableAtQuit ? QStringLiteral("second") : QStringLiteral("first");
        auto app = build();
        LogCapture log;
        {
            // The settings' and the history's folder.
            auto readOnly = std::make_unique<ReadOnlyMount>(dir.path());
            if (!readOnly->isMounted())
                GTEST_SKIP() << "no right to mount a read-only folder here";
            app->preferences().setDefaultOutputMode(writableAtQuit ? OutputMode::explain : OutputMode::instruct);
            app->recentPrompts().add(prompt);
            ASSERT_TRUE(defaults.saveError());
            ASSERT_TRUE(app->recentPrompts().saveError());
            if (writableAtQuit)
                readOnly.reset();
            log.clear();
            app->applicationWillTerminate();
        }
        const QStringList lost = {"defaults|error|save failed: <private>", "defaults|error|settings changes lost at quit: <private>",
                                  "history|error|save failed: <private>", "history|error|history changes lost at quit: <private>"};
        EXPECT_EQ(log.summary(), writableAtQuit ? QStringList() : lost);
        // Results are read back through fresh objects over the same files, so only what reached
        // disk counts.
        const bool saved = UserDefaults(defaults.filePath()).stringValue(PreferencesStore::defaultOutputModeKey) == mode;
        EXPECT_EQ(saved, writableAtQuit);
        const QList<RecentPrompt> history = RecentPromptStore(dir.filePath(QStringLiteral("recent_prompts.json"))).prompts();
        EXPECT_EQ(!history.isEmpty() && history.first().prompt == prompt, writableAtQuit);
    }
}
