// The application over a sound server that keeps its connections but answers nothing (halted with
// SIGSTOP, as a hung server behaves): everything a user does answers within a bound, the lists say
// there is no microphone, and they show it again once the server goes on. The application as the
// program builds it, over fakes except the desktop's permissions and the microphones, whose
// server is a private one. Run under scripts/headless-desktop.
#include "app/AppState.h"
#include "app/LaunchTasks.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "app/PreferencesStore.h"
#include "app/SoundServerText.h"
#include "common/UserDefaults.h"
#include "common/Text.h"
#include "onboarding/OnboardingWindow.h"
#include "pipeline/RecordingSessionAdapter.h"
#include "platform/linux/LinuxPermissionBackend.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/SoundServerTimeLimit.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "program/LumkoApp.h"
#include "selector/AreaSelectorWindow.h"
#include "selector/AreaSelectorWindowController.h"
#include "settings/CaptureSection.h"
#include "settings/MicrophonePicker.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsView.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "status/MicrophoneMenu.h"
#include "support/FakeAppServices.h"
#include "support/FakeGlobalShortcut.h"
#include "support/FrozenSoundServer.h"
#include "support/LogCapture.h"
#include "support/ManualTimerSource.h"
#include "support/QtPrinters.h"
#include "support/RestartableSoundServer.h"
#include "support/SlowSoundServer.h"
#include "support/XdoTool.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
// What "answers" means here: far above the application's own limits, far below a hang.
constexpr auto bound = 5s;
const QString microphone = RestartableSoundServer::microphoneID;

class StuckSoundServerDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        ASSERT_TRUE(server.start());
        ASSERT_NO_FATAL_FAILURE(beforeTheApplication());
        if (heldFromTheStart()) {
            frozenFromTheStart.emplace(server.processId());
            ASSERT_TRUE(frozenFromTheStart->isFrozen());
        }
        startedAt = std::chrono::steady_clock::now();
        microphones = std::make_shared<PulseMicrophoneService>();
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
        LaunchTasks::resetForTesting();
        LumkoApp::Services services = fakeAppServices(defaults, timers, sessions, run, dir.path());
        if (RecordingSessionFactory real = realSessions())
            services.makeSession = std::move(real);
        services.platform.permissions = permissionBackend();
        services.platform.capture.microphones = microphones;
        services.platform.makeGlobalShortcut = [this] {
            auto made = std::make_unique<FakeGlobalShortcut>();
            hotKey = made.get();
            return std::unique_ptr<GlobalShortcut>(std::move(made));
        };
        services.launchTasks = LaunchTasks{};
        services.showTrayIcon = true;
        app = std::make_unique<LumkoApp>(std::move(services));
        // The application has heard from the server before it stops answering.
        if (!heldFromTheStart()) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !microphones->devices().empty(); }, 10000));
        }
    }
    void TearDown() override
    {
        app.reset();
        LaunchTasks::resetForTesting();
    }

    // Runs once the server has started, before the application and its microphones are made.
    virtual void beforeTheApplication() {}
    virtual std::unique_ptr<LinuxPermissionBackend> permissionBackend() const
    {
        return std::make_unique<LinuxPermissionBackend>();
    }
    // None: sessions the test answers.
    virtual RecordingSessionFactory realSessions() const { return {}; }
    // The server hangs from before the application starts (frozenFromTheStart).
    virtual bool heldFromTheStart() const { return false; }

    QStringList pickerEntries() const
    {
        return app->settingsWindow() ? app->settingsWindow()->captureSection()->microphonePicker()->entryIDs() : QStringList();
    }
    QStringList submenuEntries() const
    {
        QStringList ids;
        if (const MicrophoneMenu *menu = app->menuBarExtra()->panel()->microphoneMenu()) {
            for (const QAction *action : menu->actions())
                ids << MicrophoneMenu::entryID(action);
        }
        return ids;
    }
    // The texts of the labels `window` shows.
    static QStringList shownTexts(const QWidget &window)
    {
        QStringList texts;
        for (const QLabel *label : window.findChildren<QLabel *>()) {
            if (label->isVisibleTo(&window))
                texts << label->text();
        }
        return texts;
    }
    // The submenu's checked entry as "id: text"; empty with none checked.
    QString submenuChecked() const
    {
        const MicrophoneMenu *menu = app->menuBarExtra()->panel()->microphoneMenu();
        const QAction *checked = menu ? menu->chosenAction() : nullptr;
        return checked ? MicrophoneMenu::entryID(checked) + QStringLiteral(": ") + checked->text() : QString();
    }

    RestartableSoundServer server;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    ManualTimerSource timers;
    FakeSessionFactory sessions{dir.path()};
    FakeRunServices run;
    std::optional<FrozenSoundServer> frozenFromTheStart;
    std::chrono::steady_clock::time_point startedAt; // just before the microphones are first asked for
    std::shared_ptr<PulseMicrophoneService> microphones;
    FakeGlobalShortcut *hotKey = nullptr;
    std::unique_ptr<LumkoApp> app;
};

// Recordings are real ones: the desktop's screen, the private server's microphone, a movie file.
class StuckSoundServerRecordingDesktopTest : public StuckSoundServerDesktopTest
{
protected:
    RecordingSessionFactory realSessions() const override
    {
        CapturePlatform capture = LinuxPlatform::capture();
        capture.microphones = microphones;
        return RecordingSessionAdapter::factory([capture] { return capture; });
    }

    // Starts a recording with the tray panel's row.
    bool startFromThePanel()
    {
        MenuBarPanelView *panel = app->menuBarExtra()->panel();
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel))
            return false;
        QTest::mouseClick(panel->recordingRow(), Qt::LeftButton);
        return true;
    }
    // Starts a recording with the tray panel's row and waits until the start has failed.
    bool startFromThePanelFails()
    {
        return startFromThePanel() && QTest::qWaitFor([&] { return app->appState().state().isFailed(); }, 20000);
    }
};

// The server hangs from before the application starts: its first list of microphones is held back.
class HeldBackFirstListDesktopTest : public StuckSoundServerDesktopTest
{
protected:
    bool heldFromTheStart() const override { return true; }
};

// The microphone check keeps a question open for a time a test can wait out, and waits long enough
// for a server that answers, however loaded the machine.
class StuckSoundServerPastTheGiveUpDesktopTest : public StuckSoundServerDesktopTest
{
protected:
    static constexpr auto giveUp = 3s;
    std::unique_ptr<LinuxPermissionBackend> permissionBackend() const override
    {
        return std::make_unique<LinuxPermissionBackend>(2s, giveUp);
    }
};

// The microphone check reads the sources of the application's own device watch, as the program
// builds it.
class SlowSoundServerDesktopTest : public StuckSoundServerDesktopTest
{
protected:
    std::unique_ptr<LinuxPermissionBackend> permissionBackend() const override
    {
        return std::make_unique<LinuxPermissionBackend>(SoundServerTimeLimit::answer, SoundServerTimeLimit::giveUp,
                                                        PulseMicrophoneService::watchedBy(microphones));
    }
};

// A server that answers every request 700 ms late, as on a loaded machine: the test's server behind
// a proxy that holds each piece it sends. Recordings are real ones, and the microphone check reads
// the application's own device watch, as the program builds it.
class SlowSoundServerRecordingDesktopTest : public StuckSoundServerRecordingDesktopTest
{
protected:
    void beforeTheApplication() override
    {
        slow = std::make_unique<SlowSoundServer>(server.socketPath(), 700ms);
        ASSERT_TRUE(slow->isListening());
    }
    std::unique_ptr<LinuxPermissionBackend> permissionBackend() const override
    {
        return std::make_unique<LinuxPermissionBackend>(SoundServerTimeLimit::answer, SoundServerTimeLimit::giveUp,
                                                        PulseMicrophoneService::watchedBy(microphones));
    }
    // A recording whose start was asked for runs, with its pill, and is discarded.
    void recordsAndIsDiscarded()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->appState().recordingSession() != nullptr; }, 10000)) << "nothing started";
        EXPECT_TRUE(QTest::qWaitFor([&] { return app->appState().state() != RecordingState::idle(); }, 30000));
        EXPECT_EQ(app->appState().state().name(), QStringLiteral("recording"));
        EXPECT_TRUE(app->appState().pillState().has_value());
        app->appState().cancel();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !app->appState().isRecordingActive(); }, 20000));
        app->appState().dismiss();
    }

    std::unique_ptr<SlowSoundServer> slow;
};

bool soundServerAnswers()
{
    return LinuxPermissionBackend(5s).microphoneAuthorization(PermissionBackend::MicrophoneCheck::onDemand)
        == PermissionBackend::MicrophoneAuthorization::authorized;
}
} // namespace

TEST_F(StuckSoundServerDesktopTest, TheWindowsAndTheHotKeyAnswerAndTheListsFollowTheServerWhenItGoesOn)
{
    FrozenSoundServer frozen(server.processId());
    ASSERT_TRUE(frozen.isFrozen());
    bool exposed = false;

    EXPECT_TRUE(frozen.answersWithin(bound, [&] {
        app->openSettings();
        exposed = QTest::qWaitForWindowExposed(app->settingsWindow());
    })) << "opening the settings waited on the sound server";
    ASSERT_TRUE(exposed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pickerEntries().contains(microphone); }, 10000))
        << "a server that does not answer lists no microphone: " << pickerEntries().join(u',').toStdString();
    EXPECT_EQ(app->settingsWindow()->captureSection()->microphoneRow()->description(),
              QStringLiteral("Your sound server isn’t answering — wait a moment, or restart it."))
        << "not told to start a server that is running";

    ASSERT_NE(hotKey, nullptr);
    OnboardingWindow &setup = app->onboardingWindow();
    EXPECT_TRUE(frozen.answersWithin(bound, [&] { hotKey->press(); })) << "the hot key waited on the sound server";
    EXPECT_TRUE(QTest::qWaitFor([&] { return setup.isVisible(); }, 10000)) << "the hot key said nothing";
    EXPECT_EQ(app->onboarding().currentStep(), OnboardingStep::microphone) << "the server counts as no microphone";
    EXPECT_EQ(app->areaSelectorController().window(), nullptr);
    setup.close();

    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    EXPECT_TRUE(frozen.answersWithin(bound, [&] {
        panel->openMicrophoneMenu();
        exposed = QTest::qWaitForWindowExposed(panel->microphoneMenu());
    })) << "the tray's microphone submenu waited on the sound server";
    ASSERT_TRUE(exposed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !submenuEntries().contains(microphone); }, 10000))
        << submenuEntries().join(u',').toStdString();

    // The server goes on: the open lists show its microphone again, without being reopened.
    frozen.thaw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pickerEntries().contains(microphone); }, 20000))
        << pickerEntries().join(u',').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return submenuEntries().contains(microphone); }, 20000))
        << submenuEntries().join(u',').toStdString();
    if (panel->microphoneMenu())
        panel->microphoneMenu()->close();
    panel->hide();
}

// The setup's microphone step asks for a microphone once a second: a stuck server costs those
// checks one wait in all, not one each, and the step moves on by itself once the server goes on.
TEST_F(StuckSoundServerDesktopTest, TheSetupWaitingForAMicrophoneStaysResponsiveAndMovesOnWhenTheServerGoesOn)
{
    FrozenSoundServer frozen(server.processId());
    ASSERT_TRUE(frozen.isFrozen());
    ASSERT_NE(hotKey, nullptr);
    OnboardingWindow &setup = app->onboardingWindow();
    hotKey->press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup.isVisible(); }, 10000)) << "the hot key said nothing";
    ASSERT_EQ(app->onboarding().currentStep(), OnboardingStep::microphone);
    ASSERT_TRUE(app->permissions().isPolling()) << "the step does not look for a microphone";

    // Twenty checks in a row take less than three of the check's own waits. (Checks that each asked
    // anew would not all wait either: a stopped server's queue of waiting connections soon fills,
    // and further ones fail at once.)
    EXPECT_TRUE(frozen.answersWithin(3 * SoundServerTimeLimit::answer, [&] {
        for (int second = 0; second < 20; ++second)
            timers.advance(1s);
    })) << "the checks waited on the sound server again and again";
    EXPECT_EQ(app->permissions().microphoneStatus(), PermissionStatus::notAnswering);
    EXPECT_EQ(app->onboarding().currentStep(), OnboardingStep::microphone);
    // Told what is wrong: the server is there, it does not answer (not "start your sound server").
    const QStringList texts = shownTexts(setup);
    EXPECT_TRUE(texts.contains(QStringLiteral("The sound server isn’t answering"))) << texts.join(u'|').toStdString();

    frozen.thaw();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            timers.advance(1s);
            return app->onboarding().currentStep() != OnboardingStep::microphone;
        },
        20000))
        << "the step did not move on once the server answered";
    EXPECT_EQ(app->permissions().microphoneStatus(), PermissionStatus::granted);
    setup.close();
}

TEST_F(StuckSoundServerDesktopTest, QuitEndsTheApplicationWhileItsListsAndItsMicrophoneCheckAreOpen)
{
    app->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->settingsWindow()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pickerEntries().contains(microphone); }, 10000));
    FrozenSoundServer frozen(server.processId());
    ASSERT_TRUE(frozen.isFrozen());
    ASSERT_NE(hotKey, nullptr);
    hotKey->press(); // its microphone check is left unanswered
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->onboardingWindow().isVisible(); }, 10000));
    EXPECT_TRUE(frozen.answersWithin(bound, [&] {
        app->applicationWillTerminate();
        app.reset();
    })) << "quitting waited on the sound server";
}

// A server that hangs for longer than libpulse waits for an answer: the listing that the open
// settings asked for fails with libpulse's timeout while the connection stays up. That limit
// (about 30 s) is fixed inside libpulse for every question on a connection and cannot be shortened
// from outside, so this test waits it out; the watch logs when it happens. The server is still
// there and still hung, and the settings, the lists and the log keep saying so until it goes on.
TEST_F(StuckSoundServerDesktopTest, AServerThatHangsPastLibpulsesLimitIsStillSaidNotToAnswerNeverToBeGone)
{
    LogCapture log;
    const auto watchLines = [&] { return log.summary().filter(QStringLiteral("device watch")); };
    const QString notAnswering = QStringLiteral("Your sound server isn’t answering — wait a moment, or restart it.");
    const auto rowSays = [&] { return app->settingsWindow()->captureSection()->microphoneRow()->description(); };
    FrozenSoundServer frozen(server.processId());
    ASSERT_TRUE(frozen.isFrozen());
    app->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->settingsWindow()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowSays() == notAnswering; }, 10000)) << rowSays().toStdString();

    const QString gaveUp = QStringLiteral(
        "capture|info|device watch: the sound server left a listing unanswered past libpulse's limit — asking again");
    ASSERT_TRUE(QTest::qWaitFor([&] { return watchLines().contains(gaveUp); }, 60000))
        << "libpulse's give-up was not taken as a hung server: " << watchLines().join(u'\n').toStdString();
    EXPECT_EQ(rowSays(), notAnswering) << "told to start a server that is running";
    EXPECT_FALSE(microphones->soundServerAnswers());
    EXPECT_FALSE(pickerEntries().contains(microphone));
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    panel->openMicrophoneMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->microphoneMenu()));
    EXPECT_FALSE(submenuEntries().contains(microphone));
    EXPECT_EQ(watchLines(), QStringList({
                                QStringLiteral("capture|default|device watch: the sound server does not answer — its devices "
                                               "count as gone until it does"),
                                gaveUp,
                            }))
        << "the log says the server went away";

    frozen.thaw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return pickerEntries().contains(microphone); }, 20000))
        << pickerEntries().join(u',').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return submenuEntries().contains(microphone); }, 20000))
        << submenuEntries().join(u',').toStdString();
    EXPECT_TRUE(microphones->soundServerAnswers());
    EXPECT_EQ(watchLines().last(), QStringLiteral("capture|default|device watch: the sound server answers again"));
    if (panel->microphoneMenu())
        panel->microphoneMenu()->close();
    panel->hide();
}

// A stall longer than the microphone check keeps its question, with no window open meanwhile: once
// the server answers again, the first press of the hot key opens the selector.
TEST_F(StuckSoundServerPastTheGiveUpDesktopTest, TheFirstHotKeyOnceTheServerAnswersAgainOpensTheSelector)
{
    ASSERT_NE(hotKey, nullptr);
    {
        FrozenSoundServer frozen(server.processId());
        ASSERT_TRUE(frozen.isFrozen());
        EXPECT_TRUE(frozen.answersWithin(bound, [&] { hotKey->press(); })) << "the hot key waited on the sound server";
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->onboardingWindow().isVisible(); }, 10000));
        EXPECT_EQ(app->onboarding().currentStep(), OnboardingStep::microphone);
        app->onboardingWindow().close();
        QTest::qWait(int(std::chrono::milliseconds(giveUp).count())); // the stall outlasts the open question
    }
    // The server answers again (as `pactl info` would tell).
    ASSERT_TRUE(QTest::qWaitFor(soundServerAnswers, 20000));

    hotKey->press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->areaSelectorController().window() != nullptr; }, 10000))
        << "the first press after the stall did not open the selector";
    EXPECT_FALSE(app->onboardingWindow().isVisible());
    EXPECT_EQ(app->permissions().microphoneStatus(), PermissionStatus::granted);
}

// A server that answers every question, only late, as on a loaded machine: it is halted over each
// press of the hot key and goes on after it. The first press finds it not answering; each later
// one takes the answer to the question before it and opens the selector, however long after that
// answer it comes (longer here than a late answer used to count).
TEST_F(SlowSoundServerDesktopTest, EveryPressAfterTheFirstOpensTheSelectorHoweverFarApart)
{
    ASSERT_NE(hotKey, nullptr);
    OnboardingWindow &setup = app->onboardingWindow();
    AreaSelectorWindowController &selector = app->areaSelectorController();
    {
        FrozenSoundServer frozen(server.processId());
        ASSERT_TRUE(frozen.isFrozen());
        EXPECT_TRUE(frozen.answersWithin(bound, [&] { hotKey->press(); })) << "the hot key waited on the sound server";
        ASSERT_TRUE(QTest::qWaitFor([&] { return setup.isVisible(); }, 10000));
        EXPECT_EQ(app->onboarding().currentStep(), OnboardingStep::microphone);
        setup.close();
    }
    for (int press = 2; press <= 3; ++press) {
        SCOPED_TRACE(press);
        // The question of the press before is answered once the server goes on; time passes.
        ASSERT_TRUE(QTest::qWaitFor(soundServerAnswers, 20000));
        QTest::qWait(4000);
        FrozenSoundServer frozen(server.processId());
        ASSERT_TRUE(frozen.isFrozen());
        EXPECT_TRUE(frozen.answersWithin(bound, [&] { hotKey->press(); })) << "the hot key waited on the sound server";
        EXPECT_TRUE(QTest::qWaitFor([&] { return selector.window() != nullptr; }, 10000))
            << "a slow server's answer did not let the press through";
        EXPECT_FALSE(setup.isVisible());
        EXPECT_EQ(app->permissions().microphoneStatus(), PermissionStatus::granted);
        selector.teardown();
        // Halted long enough that the question this press asked ahead is answered late too.
        QTest::qWait(int(std::chrono::milliseconds(2 * SoundServerTimeLimit::answer).count()));
    }
}

// While the server does not answer, the chosen microphone is neither said to be gone nor replaced:
// the picker and the tray's submenu show it chosen by the name the server gave it, and it is listed
// as before once the server goes on.
TEST_F(StuckSoundServerDesktopTest, ThePickerAndTheSubmenuKeepTheChosenMicrophoneByItsNameWhileTheServerHangs)
{
    app->preferences().setMicrophoneDeviceID(microphone);
    const QString named = Text::directionIsolated(QStringLiteral("RestartableMicrophone"));
    FrozenSoundServer frozen(server.processId());
    ASSERT_TRUE(frozen.isFrozen());

    app->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->settingsWindow()));
    CaptureSection *capture = app->settingsWindow()->captureSection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return capture->microphoneRow()->description() == SoundServerText::notAnswering(); }, 10000))
        << capture->microphoneRow()->description().toStdString();
    EXPECT_EQ(capture->microphonePicker()->currentData().toString(), microphone);
    EXPECT_EQ(capture->microphonePicker()->currentText(), named) << "said to be gone while the server only hangs";

    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    panel->openMicrophoneMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->microphoneMenu()));
    EXPECT_EQ(submenuEntries(), (QStringList{QString(), microphone}));
    EXPECT_EQ(submenuChecked(), microphone + QStringLiteral(": ") + named) << "the check moved to the default";
    EXPECT_EQ(app->preferences().microphoneDeviceID(), microphone);

    frozen.thaw();
    EXPECT_TRUE(QTest::qWaitFor([&] { return microphones->soundServerAnswers() && !microphones->devices().empty(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture->microphoneRow()->description() != SoundServerText::notAnswering(); }, 20000));
    EXPECT_EQ(capture->microphonePicker()->currentText(), named);
    EXPECT_EQ(submenuChecked(), microphone + QStringLiteral(": ") + named);
    panel->microphoneMenu()->close();
    panel->hide();
}

// A recording started from the tray panel while the server hangs ends with the words the settings
// use for it, whether the microphone's own start finds the server silent or the lists knew already.
TEST_F(StuckSoundServerRecordingDesktopTest, AStartFromTheTrayPanelSaysTheSoundServerIsNotAnswering)
{
    const auto endsSayingTheServerIsNotAnswering = [&] {
        EXPECT_EQ(app->appState().state().name(), QStringLiteral("failed(soundServerNotAnswering)"));
        const std::optional<PillState> pill = app->appState().pillState();
        EXPECT_EQ(pill ? pill->message : QStringLiteral("no pill"), SoundServerText::notAnswering());
        app->appState().dismiss();
    };
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    const auto openTheSubmenu = [&] {
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel))
            return false;
        panel->openMicrophoneMenu();
        return QTest::qWaitForWindowExposed(panel->microphoneMenu());
    };
    bool failed = false;

    // System Default, with nothing having asked the server since it hung.
    {
        FrozenSoundServer frozen(server.processId());
        ASSERT_TRUE(frozen.isFrozen());
        ASSERT_TRUE(microphones->soundServerAnswers());
        EXPECT_TRUE(frozen.answersWithin(bound, [&] { failed = startFromThePanelFails(); })) << "the start waited on the sound server";
        ASSERT_TRUE(failed);
        endsSayingTheServerIsNotAnswering();
    }

    // A microphone chosen in the submenu, whose opening then found the server silent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return microphones->soundServerAnswers() && !microphones->devices().empty(); }, 20000));
    ASSERT_TRUE(openTheSubmenu());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->microphoneMenu()->entryAction(microphone) != nullptr; }, 10000));
    panel->microphoneMenu()->entryAction(microphone)->trigger();
    panel->microphoneMenu()->close(); // as a click closes it
    ASSERT_EQ(app->preferences().microphoneDeviceID(), microphone);
    FrozenSoundServer frozen(server.processId());
    ASSERT_TRUE(frozen.isFrozen());
    ASSERT_TRUE(openTheSubmenu());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !microphones->soundServerAnswers(); }, 10000));
    panel->microphoneMenu()->close();
    EXPECT_TRUE(frozen.answersWithin(bound, [&] { failed = startFromThePanelFails(); })) << "the start waited on the sound server";
    ASSERT_TRUE(failed);
    endsSayingTheServerIsNotAnswering();
}

// On a server that answers every request 700 ms late, a start from the tray panel's row and one
// from the selector both record: the microphone's start takes several of the server's answers in
// a row, and waits for as long as they come. The microphone check has heard from the server once
// (a slow server's first check finds it not answering), as the user had.
TEST_F(SlowSoundServerRecordingDesktopTest, ARecordingStartsFromThePanelAndFromTheSelector)
{
    ASSERT_NE(hotKey, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        app->permissions().refresh();
        return app->permissions().microphoneStatus() == PermissionStatus::granted;
    }, 20000)) << "the slow server's answer never counted";

    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QTest::mouseClick(panel->recordingRow(), Qt::LeftButton);
    {
        SCOPED_TRACE("from the panel");
        recordsAndIsDiscarded();
    }
    panel->hide();

    AreaSelectorWindowController &selector = app->areaSelectorController();
    hotKey->press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return selector.window() != nullptr; }, 10000)) << "the hot key opened no selector";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(selector.window()));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("300"),
             QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("450"), QStringLiteral("mouseup"),
             QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("Return")});
    SCOPED_TRACE("from the selector");
    recordsAndIsDiscarded();
}

// On a server that answers every request 700 ms late, a second microphone plugged in between two
// presses of the hot key is a change the device watch has listed long before the next press: that
// press opens the selector, not the setup window.
TEST_F(SlowSoundServerRecordingDesktopTest, APressAfterAMicrophoneWasPluggedInOpensTheSelector)
{
    ASSERT_NE(hotKey, nullptr);
    AreaSelectorWindowController &selector = app->areaSelectorController();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        app->permissions().refresh();
        return app->permissions().microphoneStatus() == PermissionStatus::granted;
    }, 20000)) << "the slow server's answer never counted";
    hotKey->press();
    ASSERT_TRUE(QTest::qWaitFor([&] { return selector.window() != nullptr; }, 10000));
    selector.teardown();

    ASSERT_TRUE(server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                              QStringLiteral("source_name=second_mic")}));
    // The watch has listed the sources since the change, as it has long before a user's next press.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return microphones->device(QStringLiteral("second_mic")).has_value()
               && microphones->listedSince(microphones->sourcesGeneration(), std::chrono::steady_clock::now()).has_value();
    }, 20000));
    hotKey->press();
    EXPECT_TRUE(QTest::qWaitFor([&] { return selector.window() != nullptr; }, 10000)) << "the press did not go through";
    EXPECT_FALSE(app->onboardingWindow().isVisible());
    EXPECT_EQ(app->permissions().microphoneStatus(), PermissionStatus::granted);
    selector.teardown();
}

// Until the server's first list comes, the settings and the setup say that Lumko is still asking or,
// past the time limit, that the server isn't answering: never that there is no microphone, that a
// server should be started, or that the chosen microphone is not connected.
TEST_F(HeldBackFirstListDesktopTest, TheSettingsAndTheSetupNeverSayThereIsNoMicrophoneUntilTheFirstListComes)
{
    app->preferences().setMicrophoneDeviceID(microphone);
    app->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->settingsWindow()));
    CaptureSection *capture = app->settingsWindow()->captureSection();
    MicrophonePicker *picker = capture->microphonePicker();
    const QString asking = SoundServerText::stillAsking();
    const QString notAnswering = SoundServerText::notAnswering();

    // Said as a function of the time since start: each step towards the first list has its limit.
    const auto saysAskingOrNotAnswering = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - startedAt; // read first: the row can only be later
        const QString said = capture->microphoneRow()->description();
        EXPECT_TRUE(said == asking || said == notAnswering) << said.toStdString();
        if (elapsed < SoundServerTimeLimit::slowAnswer) {
            EXPECT_EQ(said, asking) << "said not to answer within the time limit";
        }
        EXPECT_EQ(picker->currentData().toString(), microphone);
        EXPECT_FALSE(picker->currentText().contains(QStringLiteral("not connected"))) << picker->currentText().toStdString();
        return said == notAnswering;
    };
    EXPECT_TRUE(QTest::qWaitFor(saysAskingOrNotAnswering, int(std::chrono::milliseconds(bound).count())))
        << "a server that answers nothing is not said to hang";

    ASSERT_NE(hotKey, nullptr);
    OnboardingWindow &setup = app->onboardingWindow();
    EXPECT_TRUE(frozenFromTheStart->answersWithin(bound, [&] { hotKey->press(); })) << "the hot key waited on the sound server";
    ASSERT_TRUE(QTest::qWaitFor([&] { return setup.isVisible(); }, 10000)) << "the hot key said nothing";
    ASSERT_EQ(app->onboarding().currentStep(), OnboardingStep::microphone);
    const QStringList texts = shownTexts(setup);
    EXPECT_TRUE(texts.contains(QStringLiteral("The sound server isn’t answering"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("No microphone found"))) << texts.join(u'|').toStdString();
    setup.close();

    // The first list comes: the row and the picker show the microphone, by its name.
    frozenFromTheStart->thaw();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return capture->microphoneRow()->description() == QStringLiteral("Input device used to record your narration."); },
        20000))
        << capture->microphoneRow()->description().toStdString();
    EXPECT_EQ(picker->currentText(), Text::directionIsolated(QStringLiteral("RestartableMicrophone")));
}

// A sound server that stops or is killed during a recording ends it, as a failed one, with words
// that name the server and the next step.
TEST_F(StuckSoundServerRecordingDesktopTest, ASoundServerGoneDuringARecordingIsNamedInThePill)
{
    struct Case
    {
        const char *what;
        std::function<void()> takeAway;
    };
    const Case cases[] = {
        {"stopped", [&] { server.stop(); }},
        {"killed", [&] { server.kill(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (server.processId() == 0) {
            ASSERT_TRUE(server.start());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !microphones->devices().empty(); }, 20000));
        ASSERT_TRUE(startFromThePanel());
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->appState().state() == RecordingState::recording(); }, 20000))
            << app->appState().state().name().toStdString();
        c.takeAway();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->appState().state().isFailed(); }, 20000))
            << app->appState().state().name().toStdString();
        EXPECT_EQ(app->appState().state().name(), QStringLiteral("failed(soundServerGone)"));
        const std::optional<PillState> pill = app->appState().pillState();
        EXPECT_EQ(pill ? pill->message : QStringLiteral("no pill"),
                  QStringLiteral("Your sound server stopped during the recording — try again once it’s back."));
        app->appState().dismiss();
    }
}

// With no sound server at all, a start from the tray panel says so in the words the settings show
// beside the microphone at the same moment, whichever microphone is chosen; a chosen microphone
// that was unplugged from a server that runs keeps its own words.
TEST_F(StuckSoundServerRecordingDesktopTest, AStartFromTheTrayPanelWithNoSoundServerSaysSo)
{
    struct Case
    {
        const char *what;
        QString chosen;
        std::function<void()> takeAway;
        const char *state;
        QString said; // none: what the settings say beside the microphone
    };
    const QString unplugged = QStringLiteral("Selected microphone isn’t available.");
    const Case cases[] = {
        {"server stopped, System Default", QString(), [&] { server.stop(); }, "failed(noSoundServer)", {}},
        {"server killed, the microphone chosen", microphone, [&] { server.kill(); }, "failed(noSoundServer)", {}},
        {"the chosen microphone unplugged",
         microphone,
         [&] {
             ASSERT_TRUE(server.pactl({QStringLiteral("unload-module"), QStringLiteral("module-remap-source")}));
             ASSERT_TRUE(QTest::qWaitFor([&] { return microphones->devices().empty(); }, 20000));
         },
         "failed(microphoneUnavailable)", unplugged},
    };
    app->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->settingsWindow()));
    const SettingsRow *row = app->settingsWindow()->captureSection()->microphoneRow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (server.processId() == 0) {
            ASSERT_TRUE(server.start());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !microphones->devices().empty(); }, 20000));
        app->preferences().setMicrophoneDeviceID(c.chosen);
        ASSERT_NO_FATAL_FAILURE(c.takeAway());
        ASSERT_TRUE(QTest::qWaitFor([&] { return microphones->devices().empty(); }, 20000));
        ASSERT_TRUE(startFromThePanelFails()) << app->appState().state().name().toStdString();
        EXPECT_EQ(app->appState().state().name(), QString::fromLatin1(c.state));
        const std::optional<PillState> pill = app->appState().pillState();
        const QString said = c.said.isEmpty() ? SoundServerText::noMicrophone() : c.said;
        EXPECT_EQ(pill ? pill->message : QStringLiteral("no pill"), said);
        if (c.said.isEmpty()) {
            EXPECT_EQ(row->description(), said) << "the settings say it otherwise";
        }
        app->appState().dismiss();
        app->menuBarExtra()->panel()->hide();
        server.stop();
    }
}
