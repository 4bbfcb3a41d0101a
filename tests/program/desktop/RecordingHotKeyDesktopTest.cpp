// The recording road from the real global hot key on the headless desktop: the application built
// over fakes of the recording session and (unless a test asks for the real ones) the permissions,
// with the real X11 grab, window list and overlay. Run under scripts/headless-desktop.
#include "app/AppState.h"
#include "app/GlobalShortcuts.h"
#include "app/LaunchTasks.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingWindow.h"
#include "platform/linux/LinuxPermissionBackend.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/gui/X11GlobalShortcut.h"
#include "platform/linux/gui/X11WindowList.h"
#include "program/LumkoApp.h"
#include "selector/AreaSelectorWindow.h"
#include "selector/AreaSelectorWindowController.h"
#include "settings/AppBehaviorSection.h"
#include "settings/HistorySection.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsView.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "support/DisplayWait.h"
#include "support/FakeAppServices.h"
#include "support/FakeAppWindows.h"
#include "support/FakeLoginItemService.h"
#include "support/FakePermissionBackend.h"
#include "support/FakeRecordingSession.h"
#include "support/FakeRunServices.h"
#include "support/LogCapture.h"
#include "support/ManualTimerSource.h"
#include "support/OtherClientKeyGrab.h"
#include "support/PulseServerOverride.h"
#include "support/UnpluggedMicrophone.h"
#include "support/XdoTool.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Sends the chord through xdotool to the X server, so it reaches Lumko only through the real X11
// grab, the same Super+Shift+R the other tests expect in the log and in the tray row.
void pressHotKey()
{
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+r")});
}

// Opens the selector with the hot key, drags a region in it with the real mouse and lets it go
// with Escape: the drag must reach it whatever other window of Lumko is open.
void dragARegionInTheSelector(AreaSelectorWindowController &selector)
{
    pressHotKey();
    // The grab's press arrives asynchronously over the X connection, so the window is polled for
    // up to 10 s. An ASSERT failing here returns from this helper only, and the calling test goes
    // on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return selector.window() != nullptr; }, 10000)) << "the hot key opened no selector";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(selector.window()));
    // Drags from (200,150) to (600,450) with a stop at (400,300). The selection is then x=200,
    // y=150, width 600−200=400, height 450−150=300. This holds because the overlay covers the
    // whole screen, so screen and window coordinates agree.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300"),
             QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("450"), QStringLiteral("mouseup"),
             QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return selector.state()->confirmableSelection() == QRectF(200, 150, 400, 300); }, 10000))
        << "the selector ignored the mouse";
    // Escape dismisses the selection without starting a recording, where Return would confirm it.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return selector.window() == nullptr; }, 10000));
}

class RecordingHotKeyDesktopTest : public ::testing::Test
{
protected:
    // Onboarding is marked complete so the hot key goes to the selector rather than the setup
    // window. LaunchTasks is reset so state from an earlier test is not carried over.
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        ASSERT_TRUE(dir.isValid());
        LaunchTasks::resetForTesting();
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    }
    void TearDown() override { LaunchTasks::resetForTesting(); }

    // `realPermissions`: the desktop's own answers (its sound server for the microphone).
    std::unique_ptr<LumkoApp> build(bool tray = false, bool realPermissions = false)
    {
        // fakeAppServices supplies fakes for everything, and the lines below replace only the
        // desktop-facing pieces. Without realPermissions, the permission backend stays the fake
        // one.
        LumkoApp::Services services = fakeAppServices(defaults, timers, sessions, run, dir.path());
        if (realPermissions)
            services.platform.permissions = std::make_unique<LinuxPermissionBackend>();
        // The desktop's own key grab, window list and microphones: the road from the real key press.
        services.platform.makeGlobalShortcut = &X11GlobalShortcut::create;
        services.platform.windowList = std::make_shared<X11WindowList>();
        services.platform.capture.microphones = std::make_shared<PulseMicrophoneService>();
        // A fresh LaunchTasks, matching the resets done in SetUp and TearDown.
        services.launchTasks = LaunchTasks{};
        // Tests that read menuBarExtra()'s panel pass tray=true.
        services.showTrayIcon = tray;
        return std::make_unique<LumkoApp>(std::move(services));
    }

    // Members are built in declaration order, so dir must come first: defaults and sessions use
    // its path while being constructed.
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
    // Puts the pointer at a known place on the primary screen before the overlay opens, since the
    // test compares against that screen's geometry and name.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("700"), QStringLiteral("450")});

    pressHotKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return selector.window() != nullptr; }, 10000)) << "the hot key opened nothing";
    AreaSelectorWindow *overlay = selector.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
    // The overlay spans the whole primary screen, which is what lets xdotool's screen coordinates
    // equal the selection's coordinates below.
    EXPECT_EQ(overlay->geometry(), screen->geometry());

    pressHotKey(); // already up: nothing changes
    // Drains the display so the second press has surely been processed before checking that the
    // same overlay, not a new one, is up.
    DisplayWait::drain(); // the press has been handled
    EXPECT_EQ(selector.window(), overlay);

    // The same drag as in dragARegionInTheSelector, but ending with Return, which confirms the
    // region and starts a recording.
    xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300"),
             QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("450"), QStringLiteral("mouseup"),
             QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions.count() == 1; }, 10000)) << "no recording started";
    EXPECT_EQ(selector.window(), nullptr);
    auto session = sessions.last();
    ASSERT_TRUE(session->selection);
    // The traced rectangle from the drag: origin (200,150), size 400×300.
    EXPECT_EQ(session->selection->rect, QRectF(200, 150, 400, 300));
    EXPECT_EQ(session->selection->screenLocalizedName, screen->name());
    // The fake session reports its start; only after that is the recording expected to count as
    // active.
    session->startSucceeds();
    ASSERT_TRUE(app->appState().isRecordingActive());

    pressHotKey(); // the same key stops it
    // While a recording is active, the press is routed to stop, counted by stopCalls, instead of
    // opening another selector.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->stopCalls == 1; }, 10000));
    EXPECT_EQ(selector.window(), nullptr);
}

TEST_F(RecordingHotKeyDesktopTest, AChordHeldByAnotherProgramIsLoggedAndTheApplicationRuns)
{
    // The other client grabs the chord before the application is built, so Lumko's own grab must
    // fail and be logged.
    OtherClientKeyGrab other(KeyChord::defaultRecording());
    ASSERT_TRUE(other.holds());
    LogCapture log;
    auto app = build();
    EXPECT_TRUE(log.summary().contains(
        QStringLiteral("hotkey|error|toggleRecording not grabbed — Super+Shift+R is held by another program")))
        << log.summary().join(QLatin1Char('\n')).toStdString();
    app->permissions().refresh();
    // While the chord is held elsewhere, the accessibility permission is not reported as granted.
    EXPECT_NE(app->permissions().accessibilityStatus(), PermissionStatus::granted);
    pressHotKey();
    ASSERT_TRUE(other.receivesPress()) << "the press went elsewhere";
    // Drains so that any press Lumko could have received has been handled before asserting that no
    // selector opened.
    DisplayWait::drain();
    EXPECT_EQ(app->areaSelectorController().window(), nullptr) << "the other program has the key";
}

TEST_F(RecordingHotKeyDesktopTest, AChordLetGoByAnotherProgramIsTakenWhenTheSettingsOpenAndOnlyThenAdvertised)
{
    OtherClientKeyGrab other(KeyChord::defaultRecording());
    ASSERT_TRUE(other.holds());
    auto app = build(true);
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    // With no grab, the row shows no chord, because a printed chord would do nothing.
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::none()) << "the panel offers a chord that does nothing";

    other.release();
    // Opening the settings retries the grab, now that the other client has let go; the row's chord
    // appears only after that succeeds.
    app->openSettings();
    EXPECT_EQ(app->globalShortcuts().grabOutcome(ShortcutName::toggleRecording()), GlobalShortcut::GrabOutcome::grabbed);
    EXPECT_EQ(panel->recordingRow()->trailing(), RowTrailing::hotkey(QStringLiteral("Super+Shift+R")));
    app->settingsWindow()->close();

    pressHotKey();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->areaSelectorController().window() != nullptr; }, 10000))
        << "the key reaches Lumko now";
}

// The open tray panel holds the keyboard, so the desktop's grab of the hot key cannot fire: the
// chord its recording row prints does what the row does (a whole-display recording, then its
// stop) and closes the panel, after the user recorded a chord of their own too.
TEST_F(RecordingHotKeyDesktopTest, TheHotKeyPrintedInTheOpenTrayPanelDoesWhatItsRowDoes)
{
    auto app = build(true);
    // A chord of the user's own replaces the default, and the row prints it in the Ctrl+Alt+K
    // form.
    app->globalShortcuts().setShortcut(ShortcutName::toggleRecording(), KeyChord(Qt::ControlModifier | Qt::AltModifier, Qt::Key_K));
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    ASSERT_EQ(panel->recordingRow()->trailing(), RowTrailing::hotkey(QStringLiteral("Ctrl+Alt+K")));
    // An ASSERT failing inside this lambda returns from the lambda only. DisplayWait::sync lets
    // the panel's mapping settle before xdotool types into it.
    const auto pressInOpenPanel = [&] {
        app->menuBarExtra()->showPanel();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        DisplayWait::sync();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    };

    pressInOpenPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions.count() == 1; }, 10000)) << "the chord started nothing";
    // No selection means the whole display, as the row's own action records.
    EXPECT_EQ(sessions.last()->selection, std::nullopt) << "as the row: the whole display";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    DisplayWait::drain();
    // Had the desktop's grab also fired, the selector would be open here in addition to the
    // recording.
    EXPECT_EQ(app->areaSelectorController().window(), nullptr) << "the desktop's grab fired as well";
    // The start must succeed so that the row, and with it the chord, now means Stop Recording.
    sessions.last()->startSucceeds();

    pressInOpenPanel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessions.last()->stopCalls == 1; }, 10000)) << "Stop Recording";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
}

TEST_F(RecordingHotKeyDesktopTest, WithoutAnyMicrophoneTheHotKeyOpensTheSetupSayingSoAndTheNextPressChecksAgain)
{
    struct Case
    {
        const char *name;
        // The returned object restores the microphone when its last reference is dropped;
        // shared_ptr<void> lets both cases return different types.
        std::function<std::shared_ptr<void>()> takeMicrophoneAway; // gives it back when released
    };
    const std::vector<Case> cases{
        {"every input unloaded",
         [] {
             auto unplugged = std::make_shared<UnpluggedMicrophone>();
             EXPECT_TRUE(unplugged->isUnplugged());
             return unplugged;
         }},
        {"sound server stopped",
         [this] { return std::make_shared<PulseServerOverride>(dir.filePath(QStringLiteral("stopped-sound-server"))); }},
    };
    // Real permissions, so the microphone status comes from the desktop's sound server.
    auto app = build(false, true);
    OnboardingWindow &setup = app->onboardingWindow();
    const auto statusLine = [](const char *mic) {
        return QStringLiteral("hotkey|info|permission statuses — screen=granted mic=%1 accessibility=granted").arg(QLatin1String(mic));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        {
            // The inner block's end destroys `away` and gives the microphone back before the
            // second press.
            const std::shared_ptr<void> away = c.takeMicrophoneAway();
            pressHotKey();
            ASSERT_TRUE(QTest::qWaitFor([&] { return setup.isVisible(); }, 10000)) << "the hot key opened no setup window";
            EXPECT_EQ(app->onboarding().currentStep(), OnboardingStep::microphone);
            EXPECT_TRUE(log.summary().contains(statusLine("unavailable"))) << log.summary().join(u'\n').toStdString();
            EXPECT_EQ(app->areaSelectorController().window(), nullptr);
            QStringList texts;
            // Only labels visible within the setup window are counted, because the window also
            // holds labels that are not currently shown.
            for (QLabel *label : setup.findChildren<QLabel *>()) {
                if (label->isVisibleTo(&setup))
                    texts << label->text();
            }
            EXPECT_TRUE(texts.contains(QStringLiteral("No microphone found"))) << texts.join(u'|').toStdString();
            EXPECT_TRUE(texts.filter(QStringLiteral("denied")).isEmpty()) << texts.join(u'|').toStdString();
            EXPECT_TRUE(texts.filter(QStringLiteral("won’t ask again")).isEmpty()) << texts.join(u'|').toStdString();
            setup.close();
        }
        // The microphone is back: the next press asks the sound server again and goes on.
        log.clear();
        pressHotKey();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->areaSelectorController().window() != nullptr; }, 10000))
            << log.summary().join(u'\n').toStdString();
        EXPECT_TRUE(log.summary().contains(statusLine("granted"))) << log.summary().join(u'\n').toStdString();
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->areaSelectorController().window() == nullptr; }, 10000));
    }
}

TEST_F(RecordingHotKeyDesktopTest, TheSelectorTakesTheMouseWhileAnyOtherWindowOfLumkoIsOpen)
{
    auto app = build();
    // A single prompt: after a cancelled Clear History the count must still be 1.
    app->recentPrompts().add(QStringLiteral("# A prompt\nbody")); // something to clear
    AreaSelectorWindowController &selector = app->areaSelectorController();

    // The settings' questions wait in a loop of their own; the selector is used meanwhile, then
    // the question is answered "Cancel" and nothing is changed.
    struct Question
    {
        const char *name;
        std::function<SettingsButton *(SettingsView &)> button;
    };
    const std::vector<Question> questions{
        {"Clear History", [](SettingsView &view) { return view.historySection()->clearButton(); }},
        {"Reset", [](SettingsView &view) { return view.appBehaviorSection()->resetButton(); }},
    };
    for (const Question &question : questions) {
        SCOPED_TRACE(question.name);
        app->openSettings();
        SettingsView *settings = app->settingsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(settings));
        bool asked = false;
        // Queued before the click. click() blocks in the dialog's own event loop, and that loop
        // runs this timer. The timer waits for the modal dialog, uses the selector meanwhile, then
        // cancels the dialog with Escape.
        QTimer::singleShot(0, [&] {
            QPointer<QWidget> dialog;
            // The assignment inside the condition keeps the dialog for later. Because it is a
            // QPointer, it becomes null if the dialog is deleted, so the Escape below is skipped.
            if (QTest::qWaitFor([&] { return (dialog = QApplication::activeModalWidget()) && dialog->isVisible(); }, 10000)) {
                asked = true;
                dragARegionInTheSelector(selector);
            }
            if (dialog) {
                EXPECT_TRUE(dialog->isVisible()) << "the question went away";
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        // Returns only after the dialog has closed, so `asked` and the prompt count are final by
        // the next line.
        question.button(*settings)->click();
        EXPECT_TRUE(asked) << "no question was asked";
        EXPECT_EQ(app->recentPrompts().prompts().size(), 1) << "cancelled: nothing cleared";
        settings->close();
        DisplayWait::drain();
    }

    // The update check's answer and the setup window stand beside the rest: the selector works
    // while they show.
    struct Beside
    {
        const char *name;
        std::function<QWidget *()> open;
    };
    const std::vector<Beside> windows{
        {"update notice",
         [&app]() -> QWidget * {
             // Emits an up-to-date result directly, then finds the visible QMessageBox among the
             // top-level widgets. A nullptr return fails the ASSERT below.
             emit app->updater().checkFinished(UpdateCheckResult{UpdateCheckResult::Kind::upToDate, QStringLiteral("0.1.0"), {}, {}});
             for (QWidget *window : QApplication::topLevelWidgets()) {
                 if (qobject_cast<QMessageBox *>(window) && window->isVisible())
                     return window;
             }
             return nullptr;
         }},
        {"setup window",
         [&app]() -> QWidget * {
             app->openOnboarding();
             return &app->onboardingWindow();
         }},
    };
    for (const Beside &beside : windows) {
        SCOPED_TRACE(beside.name);
        // Held in a QPointer so that a window deleted by closing reads as null rather than
        // dangling.
        const QPointer<QWidget> window = beside.open();
        ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
        dragARegionInTheSelector(selector);
        // The window must still be shown after the selector was used beside it.
        EXPECT_TRUE(window && window->isVisible());
        if (window)
            window->close();
    }
}
