#include "status/CapsuleButton.h"
#include "status/HighlightedMarkdownView.h"
#include "status/HoverDiscButton.h"
#include "status/PillFrame.h"
#include "status/PillHostView.h"
#include "status/PillPlacement.h"
#include "status/PillView.h"
#include "status/PillViewModel.h"
#include "status/PillWindowController.h"
#include "status/ResultPillContent.h"
#include "status/TextButton.h"
#include "support/AppStateDriver.h"
#include "support/FakeDesktopActiveWindow.h"
#include "support/FakeDesktopCompositing.h"
#include "support/FocusRingPixels.h"
#include "support/Listed.h"
#include "support/ManualAnimationClock.h"
#include "support/Screenshot.h"
#include "widgets/ScreenInfo.h"

#include <QApplication>
#include <QClipboard>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {
using Kind = PillState::Kind;
using namespace std::chrono_literals;

class PillWindowControllerTest : public ::testing::Test
{
protected:
    PillHostView *window() const { return controller->window(); }

    QRect expectedFrame() const
    {
        return PillPlacement::frame(ScreenInfo::mainScreen()->availableGeometry(), window()->sizeHint());
    }

    // The window has reached its place once its animations are over (a move takes 0.2 s, the
    // pill's spring about 0.27 s).
    bool settles()
    {
        clock.advance(1s);
        return window()->geometry() == expectedFrame();
    }

    ResultPillContent *result() const { return qobject_cast<ResultPillContent *>(window()->pillView()->content()); }

    // The ways the expanded pill lets the keyboard go: it collapses, or it goes.
    struct Way
    {
        const char *name;
        std::function<void()> letGo;
    };
    std::vector<Way> waysToLetGo()
    {
        return {
            {"Escape", [this] { QTest::keyClick(window(), Qt::Key_Escape); }},
            {"Hide", [this] { result()->toggleButton()->click(); }},
            {"dismiss", [this] { result()->dismissButton()->click(); }},
        };
    }

    // The user works in another window.
    void goElsewhere()
    {
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere.isActiveWindow(); }, 2000));
    }

    // A new result, expanded with its View button while the user was in another window; the pill has
    // the keyboard.
    void expandResult(const QString &prompt = QStringLiteral("# Goal\nKeep the last tab.\n1. Store it."))
    {
        if (driver.app->state() != RecordingState::idle())
            driver.app->dismiss();
        goElsewhere();
        driver.finish(prompt);
        ASSERT_TRUE(settles());
        result()->toggleButton()->click();
        ASSERT_EQ(window()->pillView()->state().kind, Kind::resultExpanded);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->isActiveWindow(); }, 2000));
    }

    // The controls Tab stops at, going round once from the focused one.
    QSet<QWidget *> tabStops() const
    {
        QSet<QWidget *> stops;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Tab);
            stops.insert(QApplication::focusWidget());
        }
        return stops;
    }

    ManualAnimationClock clock;
    AppStateDriver driver;
    FakeDesktopCompositing compositing;
    FakeDesktopActiveWindow desktop;
    QWidget elsewhere;
    std::unique_ptr<PillWindowController> controller = std::make_unique<PillWindowController>(*driver.app, &compositing, &desktop);
};

TEST_F(PillWindowControllerTest, IdleMakesNoWindowAndFlashDoesNothing)
{
    EXPECT_EQ(window(), nullptr);
    controller->apply(std::nullopt);
    EXPECT_EQ(window(), nullptr);
    controller->flash();
    EXPECT_EQ(controller->viewModel().flashTrigger(), 0);
    EXPECT_EQ(controller->viewModel().pillState(), PillState::recording(QStringLiteral("0:00"), QStringLiteral("3:00")));
}

TEST_F(PillWindowControllerTest, FollowsTheRunAndHidesWhenIdle)
{
    auto session = driver.record();
    ASSERT_NE(window(), nullptr);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->pillView()->state().kind, Kind::recording);
    EXPECT_EQ(window()->geometry(), expectedFrame()) << "first show: placed at once";
    EXPECT_EQ(window()->geometry().top(), ScreenInfo::mainScreen()->availableGeometry().top() + 24);

    session->reportElapsed(61.4);
    EXPECT_EQ(controller->viewModel().pillState(), PillState::recording(QStringLiteral("1:01"), QStringLiteral("3:00")));
    EXPECT_EQ(window()->pillView()->state(), controller->viewModel().pillState());

    driver.app->stop();
    session->completeFinalization();
    EXPECT_EQ(window()->pillView()->state().kind, Kind::processing);
    EXPECT_TRUE(settles());

    PillHostView *first = window();
    driver.app->cancel();
    EXPECT_FALSE(window()->isVisible());
    EXPECT_EQ(controller->viewModel().pillState().kind, Kind::processing) << "keeps the last state while hidden";

    // Shown again: the same window, the new state without animation, at its place.
    driver.record();
    EXPECT_EQ(window(), first);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(window()->pillView()->state().kind, Kind::recording);
    EXPECT_EQ(window()->geometry(), expectedFrame());
}

TEST_F(PillWindowControllerTest, ExpandingGrowsAroundTheCentreAndADraggedPillComesBack)
{
    driver.finish(QStringLiteral("# Goal\nMake the settings page remember the last tab.\n\n## Steps\n1. Store it.\n2. Restore it."));
    ASSERT_EQ(window()->pillView()->state().kind, Kind::resultCompact);
    ASSERT_TRUE(settles());
    const QRect compact = window()->geometry();

    window()->move(10, 300); // dragged away by the user
    const QSize compactPill = window()->pillView()->size();
    driver.app->setIsResultExpanded(true);
    // The pill's frame springs from its old size to the new one, centred at the top.
    EXPECT_TRUE(window()->isContentAnimating());
    EXPECT_EQ(window()->pillView()->size(), compactPill);
    ASSERT_TRUE(settles());
    ASSERT_FALSE(window()->isContentAnimating());
    EXPECT_EQ(window()->pillView()->geometry(), QRect(QPoint(0, 0), window()->size()));
    const QRect expanded = window()->geometry();
    EXPECT_GT(expanded.height(), compact.height());
    EXPECT_EQ(expanded.top(), compact.top());
    EXPECT_LE(std::abs(expanded.center().x() - compact.center().x()), 1);
    Screenshot::save(window(), QStringLiteral("pill-window-result-expanded"));
}

TEST_F(PillWindowControllerTest, EveryWakeUpReappliesSoADraggedPillComesBackWithinATick)
{
    auto session = driver.record();
    ASSERT_TRUE(settles());
    window()->move(10, 300); // dragged away by the user
    QSignalSpy changes(&controller->viewModel(), &PillViewModel::pillStateChanged);
    // The next elapsed-time tick: the shown time stays "0:00", but the loop wakes and re-applies.
    session->reportElapsed(0.1);
    EXPECT_EQ(changes.count(), 0) << "the same state is not a new value";
    EXPECT_TRUE(settles());

    // While processing the elapsed time is not read, so it does not wake the pill; the stage is.
    driver.app->stop();
    session->completeFinalization();
    ASSERT_TRUE(settles());
    window()->move(10, 300);
    session->reportElapsed(5.0);
    clock.advance(std::chrono::milliseconds(PillWindowController::kRepositionMs + 100));
    EXPECT_EQ(window()->pos(), QPoint(10, 300));
}

TEST_F(PillWindowControllerTest, WithoutACompositorThePillIsCutToItsOutlineWhileShown)
{
    driver.record();
    ASSERT_TRUE(window()->isVisible());
    EXPECT_TRUE(window()->mask().isEmpty());
    // Compositing stops while the pill is on screen.
    compositing.setActive(false);
    EXPECT_FALSE(window()->isComposited());
    const QRect pill = window()->pillView()->geometry();
    const QRegion shape = window()->mask();
    EXPECT_FALSE(shape.contains(pill.topLeft())) << "the round end is cut away";
    EXPECT_TRUE(shape.contains(pill.center()));
    EXPECT_EQ(window()->grab().toImage().pixelColor(pill.center().x(), pill.top()).alpha(), 255);
    Screenshot::save(window(), QStringLiteral("pill-window-no-compositor"));
    compositing.setActive(true);
    EXPECT_TRUE(window()->mask().isEmpty());
}

TEST_F(PillWindowControllerTest, ExpandingAnimatesTheRadiusAndCarriesTheHeaderAlong)
{
    driver.finish(QStringLiteral("# Goal\nKeep the last tab.\n1. Store it."));
    ASSERT_TRUE(settles());
    PillView *pill = window()->pillView();
    EXPECT_EQ(pill->cornerRadius(), 25) << "the 50-high pill has round ends";
    driver.app->setIsResultExpanded(true);
    ASSERT_TRUE(window()->isContentAnimating());
    bool radiusBetween = false;
    bool headerClipped = false;
    bool windowCutsPill = false;
    while (window()->isContentAnimating()) {
        const qreal radius = pill->cornerRadius();
        if (!radiusBetween && radius > 18.5 && radius < 24.5)
            Screenshot::save(window(), QStringLiteral("pill-window-expanding-midway"));
        radiusBetween = radiusBetween || (radius > 18.5 && radius < 24.5);
        // The header is laid out at the frame's width as it grows: never cut by the pill's edge.
        const auto *header = pill->content()->findChild<QWidget *>(QStringLiteral("header"));
        const QRect inPill(header->mapTo(pill, QPoint(0, 0)), header->size());
        headerClipped = headerClipped || inPill.left() < 0 || inPill.right() >= pill->width();
        // Nor is the pill cut by its window, which glides on a schedule of its own.
        windowCutsPill = windowCutsPill || !window()->rect().contains(pill->geometry());
        clock.advance(10ms);
    }
    EXPECT_TRUE(radiusBetween) << "the radius glides from 25 to 18 with the frame";
    EXPECT_FALSE(headerClipped);
    EXPECT_FALSE(windowCutsPill);
    EXPECT_EQ(pill->cornerRadius(), 18);
    // 760 wide, where the screen has the room (the offscreen one is 800 wide).
    EXPECT_EQ(pill->width(), std::min(760, PillPlacement::room(ScreenInfo::mainScreen()->availableGeometry()).width()));
}

// Only the expanded result takes the keyboard (the user asked to read it); Escape collapses it,
// whatever its size.
TEST_F(PillWindowControllerTest, TheExpandedResultTakesTheKeyboardAndEscapeCollapsesIt)
{
    const auto takesKeyboard = [&] { return !window()->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus); };
    auto session = driver.record();
    EXPECT_FALSE(takesKeyboard()) << "recording: the keyboard stays with the recorded program";
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_EQ(driver.app->state(), RecordingState::recording());
    driver.app->cancel();

    driver.finish(QStringLiteral("## Prompt\nRead it."));
    EXPECT_FALSE(takesKeyboard());
    driver.app->setIsResultExpanded(true);
    EXPECT_TRUE(takesKeyboard());
    EXPECT_TRUE(window()->isVisible()) << "the window is not made anew for it";
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_FALSE(driver.app->isResultExpanded());
    EXPECT_EQ(window()->pillView()->state().kind, Kind::resultCompact);
    EXPECT_FALSE(takesKeyboard());
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_EQ(driver.app->state(), RecordingState::done()) << "collapsed, Escape leaves the result alone";
}

// Tab goes round the expanded pill's controls that are drawn, and the one it is on shows the focus
// ring. As the pill springs open, the pane's caption row is squeezed to nothing at first: its Show
// more is no stop until it is drawn.
TEST_F(PillWindowControllerTest, TabStopsAtTheDrawnControlsAndEachShowsTheFocusRing)
{
    struct Prompt
    {
        const char *name;
        QString text;
        bool showsMore;
    };
    const Prompt prompts[] = {
        {"short", QStringLiteral("# Goal\nKeep the last tab."), false},
        {"shown in parts", QStringLiteral("# Goal\n") + QString(HighlightedMarkdownView::kPartLength + 100, u'a'), true},
    };
    for (const Prompt &prompt : prompts) {
        SCOPED_TRACE(prompt.name);
        expandResult(prompt.text);
        ResultPillContent *content = result();
        TextButton *more = content->showMoreButton();
        if (prompt.showsMore) {
            ASSERT_TRUE(window()->isContentAnimating());
            ASSERT_TRUE(more->isVisible());
            ASSERT_TRUE(more->size().isEmpty()) << "drawn already";
            EXPECT_FALSE(tabStops().contains(more));
        }

        ASSERT_TRUE(settles());
        QList<QWidget *> drawn{content->copyButton(), content->toggleButton(), content->dismissButton()};
        if (prompt.showsMore)
            drawn << more;
        drawn << content->markdownView();
        EXPECT_EQ(tabStops(), QSet<QWidget *>(drawn.begin(), drawn.end()));

        for (QWidget *control : drawn) {
            SCOPED_TRACE(control->objectName().toStdString());
            const QRect around = QRect(control->mapTo(window(), QPoint(0, 0)), control->size()).adjusted(-6, -6, 6, 6);
            control->setFocus(Qt::TabFocusReason);
            const int focused = FocusRingPixels::count(window()->grab().toImage(), around);
            Screenshot::save(window(), QStringLiteral("pill-focus-") + control->objectName());
            control->clearFocus();
            const int unfocused = FocusRingPixels::count(window()->grab().toImage(), around);
            EXPECT_GT(focused, unfocused + control->width() + control->height()) << "no ring drawn";
        }
    }
}

// Space and Return on the focused control do what a click on it does.
TEST_F(PillWindowControllerTest, SpaceAndReturnPressTheFocusedControl)
{
    const QString prompt = QStringLiteral("# Goal\n") + QString(HighlightedMarkdownView::kPartLength + 100, u'a');
    qsizetype shown = 0; // of the prompt, before the key
    struct Press
    {
        const char *name;
        std::function<QWidget *(const ResultPillContent &)> control;
        std::function<bool()> done;
    };
    const Press presses[] = {
        {"Copy", &ResultPillContent::copyButton, [&] { return QApplication::clipboard()->text() == prompt; }},
        {"Show more", &ResultPillContent::showMoreButton, [&] { return result()->markdownView()->shownLength() > shown; }},
        {"Hide", &ResultPillContent::toggleButton, [&] { return !driver.app->isResultExpanded(); }},
        {"dismiss", &ResultPillContent::dismissButton, [&] { return driver.app->state() == RecordingState::idle(); }},
    };
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        for (const Press &press : presses) {
            SCOPED_TRACE(std::string(press.name) + (key == Qt::Key_Space ? " with Space" : " with Return"));
            expandResult(prompt);
            ASSERT_TRUE(settles());
            QApplication::clipboard()->clear();
            QWidget *control = press.control(*result());
            control->setFocus(Qt::TabFocusReason);
            shown = result()->markdownView()->shownLength();
            QTest::keyClick(control, key);
            EXPECT_TRUE(press.done());
        }
    }
}

// The expanded pill takes the keyboard from the program the user was typing in; however it lets the
// keyboard go, that program has it again.
TEST_F(PillWindowControllerTest, LettingTheKeyboardGoHandsItBackToTheProgramItCameFrom)
{
    constexpr DesktopActiveWindow::Id editor = 0x1a00007;
    desktop.shown = {editor};
    for (const Way &way : waysToLetGo()) {
        SCOPED_TRACE(way.name);
        desktop.active = editor;
        desktop.activated.clear();
        expandResult();
        EXPECT_TRUE(desktop.activated.isEmpty());
        desktop.active.reset(); // the pill has it
        way.letGo();
        EXPECT_EQ(desktop.activated, QList<DesktopActiveWindow::Id>{editor});
    }
}

// Only what the pill took is given back: nothing when it took the keyboard from no other program,
// nor once the user has gone to another window; clicked in again, it gives the keyboard back to
// the window it then took it from.
TEST_F(PillWindowControllerTest, ThePillGivesBackOnlyTheKeyboardItTook)
{
    constexpr DesktopActiveWindow::Id editor = 0x1a00007;
    constexpr DesktopActiveWindow::Id browser = 0x2c00004;
    desktop.shown = {editor, browser};

    desktop.active.reset(); // one of ours had it, or none
    expandResult();
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_TRUE(desktop.activated.isEmpty());

    desktop.active = editor;
    expandResult();
    goElsewhere();
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_TRUE(desktop.activated.isEmpty()) << "the keyboard is no longer the pill's to give";

    desktop.active = browser;
    expandResult();
    goElsewhere();
    ASSERT_TRUE(settles());
    desktop.active = editor; // the user has gone on to the editor, and now clicks in the prompt
    const QPoint inPrompt = result()->markdownView()->mapTo(window(), result()->markdownView()->rect().center());
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, inPrompt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window()->isActiveWindow(); }, 2000));
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_EQ(desktop.activated, QList<DesktopActiveWindow::Id>{editor});
}

// With nobody to give the keyboard back to (the window it came from has closed since, or it came
// from none), the pill lets it go all the same, however it collapses or goes; a keyboard that went
// elsewhere by the user's doing is not the pill's to let go. Collapsed, none of its controls takes
// Tab or Space: the keys the display may still bring it copy nothing.
TEST_F(PillWindowControllerTest, WithNobodyToGiveItBackToThePillLetsTheKeyboardGoAndCollapsedTakesNoKeys)
{
    constexpr DesktopActiveWindow::Id editor = 0x1a00007;
    for (const std::optional<DesktopActiveWindow::Id> lender : {std::optional(editor), std::optional<DesktopActiveWindow::Id>()}) {
        for (const Way &way : waysToLetGo()) {
            SCOPED_TRACE(std::string(way.name) + (lender ? ", the editor closed" : ", taken from no window"));
            desktop.shown = {editor};
            desktop.active = lender;
            desktop.activated.clear();
            desktop.letGoOf.clear();
            expandResult();
            desktop.shown.clear(); // the editor closes
            desktop.active.reset();
            way.letGo();
            EXPECT_TRUE(desktop.activated.isEmpty());
            EXPECT_EQ(desktop.letGoOf, QList<DesktopActiveWindow::Id>{window()->internalWinId()});
        }
    }

    desktop.letGoOf.clear();
    expandResult();
    goElsewhere();
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_TRUE(desktop.letGoOf.isEmpty()) << "the user has it elsewhere";

    expandResult();
    QTest::keyClick(window()->windowHandle(), Qt::Key_Escape);
    ASSERT_EQ(window()->pillView()->state().kind, Kind::resultCompact);
    for (const QWidget *control : window()->pillView()->findChildren<QWidget *>())
        EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
    QApplication::clipboard()->clear();
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return})
        QTest::keyClick(window()->windowHandle(), key);
    EXPECT_FALSE(window()->pillView()->isAncestorOf(QApplication::focusWidget())) << "a control has the keyboard";
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty()) << "Copy was pressed";
    EXPECT_EQ(driver.app->state(), RecordingState::done());
}

TEST_F(PillWindowControllerTest, DraggedByItsBackground)
{
    driver.record();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    const QRect before = window()->geometry();
    QWindow *handle = window()->windowHandle();
    const QPoint grip(4, before.height() / 2); // the frame's edge, no button there
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(40, 30));
    // The window moved with the pointer: the pointer is over the grip again.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    EXPECT_EQ(window()->geometry(), before.translated(40, 30));
    EXPECT_EQ(driver.app->state(), RecordingState::recording()) << "no button was pressed";
}

TEST_F(PillWindowControllerTest, TheSameStateAgainIsNotANewValueButIsOrderedFront)
{
    driver.record();
    QSignalSpy changes(&controller->viewModel(), &PillViewModel::pillStateChanged);
    controller->apply(controller->viewModel().pillState());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(window()->isContentAnimating());
    window()->hide();
    controller->apply(controller->viewModel().pillState());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(PillWindowControllerTest, SpringByTransition)
{
    const PillState recording = PillState::recording(QStringLiteral("0:01"), QStringLiteral("3:00"));
    const PillState wrapping = PillState::wrappingUp(QStringLiteral("2:30"), QStringLiteral("3:00"));
    const PillState processing = PillState::processing(QStringLiteral("Transcribing your narration…"));
    const PillState error = PillState::error(QStringLiteral("No internet connection."), true);
    const Spring result{0.2, 0.82};
    const Spring quick{0.16, 0.85};
    EXPECT_EQ(PillWindowController::springFor(PillState::resultCompact(), PillState::resultExpanded()), result);
    EXPECT_EQ(PillWindowController::springFor(processing, PillState::resultCompact()), result);
    EXPECT_EQ(PillWindowController::springFor(PillState::resultExpanded(), recording), result);
    EXPECT_EQ(PillWindowController::springFor(recording, wrapping), quick);
    EXPECT_EQ(PillWindowController::springFor(processing, error), quick);
}

TEST(Spring, StartsAtRestOvershootsALittleAndSettles)
{
    const Spring soft{0.2, 0.82};
    EXPECT_DOUBLE_EQ(soft.valueAt(0), 0.0);
    EXPECT_GT(soft.valueAt(0.02), 0.0);
    qreal peak = 0;
    for (qreal t = 0; t < soft.settlingSeconds(); t += 0.005)
        peak = std::max(peak, soft.valueAt(t));
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.02) << "damping 0.82 overshoots by about 1 %";
    EXPECT_NEAR(soft.overshoot(), peak - 1.0, 0.0005);
    EXPECT_NEAR(soft.settlingSeconds(), 0.268, 0.005);
    EXPECT_DOUBLE_EQ(soft.valueAt(soft.settlingSeconds()), 1.0);
    const Spring quick{0.16, 0.85};
    EXPECT_LT(quick.settlingSeconds(), soft.settlingSeconds());
}

TEST_F(PillWindowControllerTest, FlashPulsesOnlyWhileShownAndEndsAtFullSize)
{
    const auto down = std::chrono::milliseconds(PillHostView::kFlashDownMs);
    const auto up = std::chrono::milliseconds(PillHostView::kFlashUpMs);
    driver.record();
    ASSERT_TRUE(settles());
    controller->flash();
    EXPECT_EQ(controller->viewModel().flashTrigger(), 1);
    EXPECT_EQ(window()->flashScale(), 1.0);
    clock.advance(down / 2);
    const qreal goingDown = window()->flashScale();
    EXPECT_LT(goingDown, 1.0);
    EXPECT_GT(goingDown, PillHostView::kFlashScale);
    clock.advance(down / 2);
    EXPECT_NEAR(window()->flashScale(), PillHostView::kFlashScale, 1e-9) << "the bottom of the pulse";
    clock.advance(up / 2);
    const qreal comingUp = window()->flashScale();
    EXPECT_GT(comingUp, PillHostView::kFlashScale);
    EXPECT_LT(comingUp, 1.0);

    // A second flash while the first runs takes over from the present scale and makes a whole pulse.
    controller->flash();
    EXPECT_EQ(controller->viewModel().flashTrigger(), 2);
    EXPECT_EQ(window()->flashScale(), comingUp) << "no jump";
    clock.advance(down);
    EXPECT_NEAR(window()->flashScale(), PillHostView::kFlashScale, 1e-9) << "the first flash's rise cut into the second";
    clock.advance(up);
    EXPECT_EQ(window()->flashScale(), 1.0);
    clock.advance(1s);
    EXPECT_EQ(window()->flashScale(), 1.0);

    driver.app->cancel();
    driver.sessions.last()->completeFinalization();
    ASSERT_FALSE(window()->isVisible());
    controller->flash();
    EXPECT_EQ(controller->viewModel().flashTrigger(), 2);
    clock.advance(down);
    EXPECT_EQ(window()->flashScale(), 1.0);
}

TEST_F(PillWindowControllerTest, ButtonsReachTheStateAndTheClipboard)
{
    // Copy with no prompt leaves the clipboard alone.
    auto session = driver.record();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    window()->copyPrompt();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    emit window()->pillView()->stopRequested();
    EXPECT_EQ(session->stopCalls, 1);
    session->completeFinalization();
    ASSERT_EQ(driver.app->state(), RecordingState::processing());

    // Dismissing "the error" while not failed does nothing.
    window()->dismissError();
    EXPECT_EQ(driver.app->state(), RecordingState::processing());
    Listed::last(driver.services.processCalls).reply->resolve(fail(RunError(ProcessingError{ProcessingError::Kind::noVideoTrack, {}, 0})));
    ASSERT_TRUE(driver.app->state().isFailed());
    EXPECT_EQ(window()->pillView()->state().kind, Kind::error);
    emit window()->pillView()->dismissErrorRequested();
    EXPECT_EQ(driver.app->state(), RecordingState::idle());
    EXPECT_FALSE(window()->isVisible());

    driver.finish(QStringLiteral("## Prompt\nExactly this."));
    emit window()->pillView()->copyRequested();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("## Prompt\nExactly this."));
    emit window()->pillView()->toggleExpandRequested();
    EXPECT_TRUE(driver.app->isResultExpanded());
    EXPECT_EQ(window()->pillView()->state().kind, Kind::resultExpanded);
    emit window()->pillView()->toggleExpandRequested();
    EXPECT_FALSE(driver.app->isResultExpanded());
    emit window()->pillView()->dismissResultRequested();
    EXPECT_EQ(driver.app->state(), RecordingState::idle());

    // Cancel from the recording pill.
    auto next = driver.record();
    emit window()->pillView()->cancelRequested();
    EXPECT_EQ(next->cancelCalls, 1);
}

} // namespace
