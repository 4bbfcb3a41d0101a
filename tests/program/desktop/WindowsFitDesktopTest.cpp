// The application's windows at twice the scale on a 1440 by 900 and a 1280 by 720 screen (the
// application built over fakes, its windows real on the headless desktop): the settings window as
// the application opens it, its pages, its microphone list, the confirmations and the update
// dialog are inside the screen's available area, and every control the keyboard reaches is in
// view; no wrapped text in those windows or the setup window leaves a short word alone on a line;
// at once and twice the scale, no label in them is lower than its lines.
// Screenshots: build/screenshots/desktop-scale-2-<screen>-*.png.
#include "app/LaunchTasks.h"
#include "app/PreferencesStore.h"
#include "app/OnboardingState.h"
#include "onboarding/OnboardingWindow.h"
#include "app/RecentPromptStore.h"
#include "program/LumkoApp.h"
#include "settings/AppBehaviorSection.h"
#include "settings/CaptureSection.h"
#include "settings/ConfirmationDialog.h"
#include "settings/HistorySection.h"
#include "settings/MicrophonePicker.h"
#include "settings/PageTransition.h"
#include "settings/RecentPromptsView.h"
#include "settings/SettingsView.h"
#include "status/DarkAppearance.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "status/PillHostView.h"
#include "status/PillWindowController.h"
#include "status/UpdateCheckDialog.h"
#include "support/AppStateDriver.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"
#include "support/FileSizeLimit.h"
#include "support/FakeAppServices.h"
#include "support/FakeCapturePlatform.h"
#include "support/Listed.h"
#include "support/ManualTimerSource.h"
#include "support/QtPrinters.h"
#include "support/ScaledRun.h"
#include "support/Screenshot.h"
#include "support/WrappedLines.h"
#include "widgets/ElidedText.h"
#include "widgets/UnreadSettingsNotice.h"
#include "widgets/WarningNotice.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

std::string describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

class WindowsFitDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The application's own look, as users see it.
        DarkAppearance::apply();
        LaunchTasks::resetForTesting();
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    }
    void TearDown() override { LaunchTasks::resetForTesting(); }

    // `historyFile`: where the history is kept (none: the usual place in the test's folder).
    // `settings`: the settings the application runs on (none: `defaults`).
    std::unique_ptr<LumkoApp> build(const QString &historyFile = {}, bool trayIcon = false, UserDefaults *settings = nullptr)
    {
        LumkoApp::Services services = fakeAppServices(settings ? *settings : defaults, timers, sessions, run, dir.path());
        if (!historyFile.isEmpty())
            services.recentPromptsFile = historyFile;
        services.showTrayIcon = trayIcon;
        services.platform.capture.microphones = std::make_shared<FakeMicrophoneService>();
        return std::make_unique<LumkoApp>(std::move(services));
    }

    // The window's frame is inside the area once the window manager has framed and placed it.
    void expectInside(QWidget &window, const char *what)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << what;
        EXPECT_TRUE(DisplayWait::framed(window)) << what;
        QRect frame;
        const bool inside = QTest::qWaitFor([&] {
            DisplayWait::drain();
            frame = DisplayWait::frame(window, 0).value_or(window.frameGeometry());
            return area.contains(frame);
        }, 5000);
        EXPECT_TRUE(inside) << what << ": " << describe(frame) << " in " << describe(area);
    }

    // The focused control is whole inside its window and, on a scrolling page, inside the page's view.
    static void expectFocusInView(const QWidget &window)
    {
        const QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        const QRect inWindow(focus->mapTo(&window, QPoint(0, 0)), focus->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << focus->metaObject()->className() << " " << describe(inWindow);
        for (const QScrollArea *scroll : window.findChildren<QScrollArea *>()) {
            if (scroll->widget() && scroll->widget()->isAncestorOf(focus) && scroll->isVisible()) {
                const QRect inView(focus->mapTo(scroll->viewport(), QPoint(0, 0)), focus->size());
                EXPECT_TRUE(scroll->viewport()->rect().contains(inView)) << focus->metaObject()->className() << " " << describe(inView);
            }
        }
    }

    // The update check's two dialogs: a newer version, and a check that failed.
    static QList<std::pair<const char *, UpdateCheckResult>> updateDialogs()
    {
        return {{"update-available", UpdateCheckResult{UpdateCheckResult::Kind::updateAvailable, QStringLiteral("2.0.0"),
                                                       QUrl(QStringLiteral("https://example.com/releases/2.0.0")), {}}},
                {"update-failed", UpdateCheckResult{}}};
    }

    void shoot(const QString &what) { Screenshot::saveScreen(QStringLiteral("desktop-scale-2-%1-%2").arg(ScaledRun::screenName(), what)); }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    ManualTimerSource timers;
    FakeSessionFactory sessions{dir.path()};
    FakeRunServices run;
    QRect area;
};

TEST_F(WindowsFitDesktopTest, AtTwiceTheScaleTheSettingsWindowItsPagesAndDialogsFitTheScreen)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("WindowsFitDesktopTest.AtTwiceTheScaleTheSettingsWindowItsPagesAndDialogsFitTheScreen"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    area = QGuiApplication::primaryScreen()->availableGeometry();
    auto app = build();
    for (int i = 1; i <= 50; ++i)
        app->recentPrompts().add(QStringLiteral("# Prompt %1\nMake the settings page remember the last tab.").arg(i));

    app->openSettings();
    SettingsView *window = app->settingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    expectInside(*window, "settings");
    shoot(QStringLiteral("settings"));

    // Every control the keyboard reaches on the page, in turn, is in view.
    QList<const QWidget *> reached{QApplication::focusWidget()};
    for (int i = 0; i < 80; ++i) {
        const QWidget *before = QApplication::focusWidget();
        ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 5000));
        DisplayWait::drain();
        const QWidget *focus = QApplication::focusWidget();
        if (reached.contains(focus))
            break;
        reached.append(focus);
        SCOPED_TRACE(focus->metaObject()->className());
        expectFocusInView(*window);
        shoot(QStringLiteral("settings-last-control")); // the page's last control stays
    }
    EXPECT_GE(reached.size(), 10) << "the page's controls";

    MicrophonePicker *picker = window->captureSection()->microphonePicker();
    window->scrollArea()->ensureWidgetVisible(picker);
    picker->setFocus(Qt::TabFocusReason);
    picker->showPopup();
    QWidget *list = picker->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    DisplayWait::drain();
    EXPECT_TRUE(area.contains(list->geometry())) << "the microphone list: " << describe(list->geometry());
    shoot(QStringLiteral("settings-microphone-list"));
    picker->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }, 5000));
    DisplayWait::drain();

    for (const auto &[name, request] : {std::pair{"confirm-reset", AppBehaviorSection::resetRequest()},
                                        std::pair{"confirm-clear-history", HistorySection::clearRequest()}}) {
        ConfirmationDialog dialog(request, window);
        dialog.show();
        expectInside(dialog, name);
        shoot(QString::fromLatin1(name));
        dialog.reject();
    }

    app->openRecentPrompts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == SettingsView::Route::recentPrompts && !window->findChild<PageTransition *>(); },
                                10000));
    DisplayWait::drain();
    expectInside(*window, "Recent Prompts");
    expectFocusInView(*window);
    shoot(QStringLiteral("settings-recent-prompts"));

    for (const auto &[name, result] : updateDialogs()) {
        QMessageBox *box = UpdateCheckDialog::show(result, QStringLiteral("1.0.0"));
        expectInside(*box, name);
        shoot(QString::fromLatin1(name));
        box->close();
    }
    window->close();
}

// Every wrapped label and title of the shown windows keeps its lines balanced, and none leaves a
// short word alone on its last line; the Recent Prompts title "Make the blue panel bigger #20"
// wraps in the detail's width on the larger screen.
TEST_F(WindowsFitDesktopTest, AtTwiceTheScaleNoWrappedTextLeavesAShortWordAlone)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("WindowsFitDesktopTest.AtTwiceTheScaleNoWrappedTextLeavesAShortWordAlone"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto expectBalanced = [](const QString &what) {
        SCOPED_TRACE(what.toStdString());
        int wrapped = 0;
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible())
                continue;
            EXPECT_EQ(WrappedLines::loneWords(*window), QStringList()) << window->objectName().toStdString();
            EXPECT_EQ(WrappedLines::unbalanced(*window), QStringList()) << window->objectName().toStdString();
            for (const QLabel *label : window->findChildren<QLabel *>())
                wrapped += label->wordWrap() && label->isVisible() && WrappedLines::of(*label).size() > 1;
            for (const ElidedText *title : window->findChildren<ElidedText *>())
                wrapped += title->isVisible() && title->visibleLines(title->width()).size() > 1;
        }
        return wrapped;
    };
    auto app = build();
    for (int i = 1; i <= 50; ++i)
        app->recentPrompts().add(QStringLiteral("# Make the blue panel bigger #%1\nThe panel at the right is too narrow.").arg(i));

    app->openSettings();
    SettingsView *window = app->settingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    DisplayWait::drain();
    EXPECT_GT(expectBalanced(QStringLiteral("settings")), 0) << "no text wraps: the check shows nothing";

    for (const ConfirmationRequest &request : {AppBehaviorSection::resetRequest(), HistorySection::clearRequest()}) {
        ConfirmationDialog dialog(request, window);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        DisplayWait::drain();
        expectBalanced(request.confirmTitle);
        dialog.reject();
    }

    app->openRecentPrompts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == SettingsView::Route::recentPrompts && !window->findChild<PageTransition *>(); },
                                10000));
    auto *prompts = window->findChild<RecentPromptsView *>();
    ASSERT_NE(prompts, nullptr);
    prompts->list()->setCurrentRow(50 - 20);
    DisplayWait::drain();
    ElidedText *title = prompts->detailTitle();
    ASSERT_TRUE(title->text().contains(QStringLiteral("#20")));
    const QStringList lines = title->visibleLines(title->width());
    if (ScaledRun::screenName() == QStringLiteral("1440x900")) {
        EXPECT_EQ(lines.size(), 2) << lines.join(QStringLiteral(" | ")).toStdString();
    }
    expectBalanced(QStringLiteral("Recent Prompts"));
    shoot(QStringLiteral("settings-recent-prompts-detail"));
    window->close();

    for (const auto &[name, result] : updateDialogs()) {
        QMessageBox *box = UpdateCheckDialog::show(result, QStringLiteral("1.0.0"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        DisplayWait::drain();
        expectBalanced(box->text());
        box->close();
    }

    app->openOnboarding();
    OnboardingWindow &setup = app->onboardingWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    for (OnboardingStep step : OnboardingSteps::all()) {
        app->onboarding().setCurrentStep(step);
        QTest::qWait(0);
        DisplayWait::drain();
        expectBalanced(QStringLiteral("setup step %1").arg(OnboardingSteps::rawValue(step)));
    }
    setup.close();
}

// No label or wrapping title of the shown windows is lower than its lines at its width: none is cut
// at the top or the bottom. The windows show their longest texts: the settings window with the
// notice that it could not save, Recent Prompts with the history unread and unsaved in a long
// folder (notices above and below the list, a selected prompt with a two-line title, then the page
// that says the history could not be read), the confirmations, the update dialogs and every step
// of the setup window, the tray panel, and the pill in each state (the expanded result with the
// notice that nobody spoke). At the screen's own scale, then at twice the scale on each screen size.
TEST_F(WindowsFitDesktopTest, NoLabelOfAShownWindowIsLowerThanItsLines)
{
    const bool child = ScaledRun::isChild();
    if (child) {
        ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    }
    const auto expectWhole = [](const QString &what) {
        SCOPED_TRACE(what.toStdString());
        DisplayWait::drain();
        for (const QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible()) {
                EXPECT_EQ(WrappedLines::cutOff(*window), QStringList()) << window->objectName().toStdString();
            }
        }
    };
    // A linked history is neither read nor written: both are said, with the long folder's name.
    const QString history = dir.filePath(
        QStringLiteral("home/a-user-with-a-rather-long-name/.local/share/an_application_folder_name_with_no_spaces/Lumko/recent_prompts.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(history).absolutePath()));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere.json")), history));
    // Settings that could not be read: said in the settings and in the setup, with where the old
    // file was kept.
    const QString settingsFile = QFileInfo(history).absolutePath() + QStringLiteral("/settings.json");
    {
        QFile broken(settingsFile);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("{ not json");
    }
    UserDefaults unread(settingsFile);
    ASSERT_TRUE(unread.readProblem().has_value());
    unread.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    auto app = build(history, true, &unread);
    for (int i = 1; i <= 12; ++i)
        app->recentPrompts().add(QStringLiteral("# Make the blue panel at the right of the window bigger #%1\nThe panel is too narrow.").arg(i));
    ASSERT_TRUE(app->recentPrompts().saveError().has_value());
    ASSERT_TRUE(app->recentPrompts().loadError().has_value());

    app->openSettings();
    SettingsView *window = app->settingsWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    {
        FileSizeLimit nothingFits(0);
        unread.setValue(PreferencesStore::defaultOutputModeKey, QStringLiteral("explain"));
    }
    ASSERT_TRUE(window->unreadSettingsNotice()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QWidget *>(QStringLiteral("settingsSaveProblem"))->isVisible(); }, 5000))
        << "the settings could not be saved: said";
    expectWhole(QStringLiteral("settings"));

    for (const ConfirmationRequest &request : {AppBehaviorSection::resetRequest(), HistorySection::clearRequest()}) {
        ConfirmationDialog dialog(request, window);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        expectWhole(request.confirmTitle);
        dialog.reject();
    }

    app->openRecentPrompts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->route() == SettingsView::Route::recentPrompts && !window->findChild<PageTransition *>(); },
                                10000));
    RecentPromptsView *prompts = window->recentPromptsView();
    ASSERT_TRUE(prompts->unreadableNotice()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->findChild<QWidget *>(QStringLiteral("historySaveProblem"))->isVisible(); }, 5000));
    prompts->list()->setCurrentRow(0);
    expectWhole(QStringLiteral("Recent Prompts"));
    shoot(QStringLiteral("settings-recent-prompts-not-saved"));
    app->recentPrompts().clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompts->showsUnreadableHistory(); }, 5000));
    expectWhole(QStringLiteral("Recent Prompts, none read"));
    window->close();

    for (const auto &[name, result] : updateDialogs()) {
        QMessageBox *box = UpdateCheckDialog::show(result, QStringLiteral("1.0.0"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        expectWhole(box->text());
        box->close();
    }

    app->openOnboarding();
    OnboardingWindow &setup = app->onboardingWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    ASSERT_TRUE(setup.content()->unreadSettingsNotice()->isVisible());
    for (OnboardingStep step : OnboardingSteps::all()) {
        app->onboarding().setCurrentStep(step);
        QTest::qWait(0);
        expectWhole(QStringLiteral("setup step %1").arg(OnboardingSteps::rawValue(step)));
    }
    setup.close();

    ASSERT_NE(app->menuBarExtra(), nullptr);
    app->menuBarExtra()->togglePanel();
    MenuBarPanelView *panel = app->menuBarExtra()->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    expectWhole(QStringLiteral("tray panel"));
    panel->closeMenuBarPanel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));

    // The pill in each state, the expanded result with the notice that nobody spoke.
    AppState &state = app->appState();
    const auto pillShows = [&](const QString &what) {
        PillHostView *pill = app->pillController().window();
        ASSERT_NE(pill, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pill));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pill->isContentAnimating(); }, 5000));
        expectWhole(what);
    };
    const auto record = [&] {
        state.startRecording(AppStateDriver::area(), QString());
        sessions.last()->startSucceeds();
    };
    const auto process = [&] {
        record();
        state.stop();
        sessions.last()->completeFinalization();
    };
    record();
    pillShows(QStringLiteral("pill recording"));
    state.cancel();
    process();
    pillShows(QStringLiteral("pill processing"));
    Listed::last(run.processCalls).reply->resolve(fail(RunError(ProcessingError{ProcessingError::Kind::noVideoTrack, {}, 0})));
    pillShows(QStringLiteral("pill failed"));
    state.dismiss();
    process();
    ProcessedRecording recording;
    recording.workingDirectory = dir.filePath(QStringLiteral("lumko-work"));
    recording.audioURL = recording.workingDirectory + QStringLiteral("/audio.m4a");
    recording.duration = MediaTime{30, 1};
    Listed::last(run.processCalls).reply->resolve(recording);
    Listed::last(run.transcribeCalls).reply->resolve(Transcript{{}, QString()});
    Listed::last(run.generateCalls).reply->resolve(PromptGenerationResult{QStringLiteral("# Goal\nMake the panel bigger."), {10, 10, QStringLiteral("model")}});
    pillShows(QStringLiteral("pill result"));
    state.setIsResultExpanded(true);
    ASSERT_TRUE(state.resultHadNoNarration());
    pillShows(QStringLiteral("pill result expanded"));
    shoot(QStringLiteral("pill-no-narration"));
    state.dismiss();

    if (!child)
        ScaledRun::onEachScreen(QStringLiteral("WindowsFitDesktopTest.NoLabelOfAShownWindowIsLowerThanItsLines"));
}

} // namespace
