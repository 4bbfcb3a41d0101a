/*
 * Drives the app through recordings and checks when the recording focus window controller creates,
 * shows, places and hides its window. The fixture starts the controller observing app state before
 * each test. AppStateDriver moves the app through selection, recording, finalization and
 * processing. The window is created only for an area selection, is reused across recordings, and
 * is reshaped only when a new selection arrives. A last test uses a fake compositing source to
 * check the framed, non-composited mode.
 */
#include "status/RecordingFocusView.h"
#include "status/RecordingFocusWindowController.h"
#include "support/AppStateDriver.h"
#include "support/FakeDesktopCompositing.h"
#include "support/Listed.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class RecordingFocusTest : public ::testing::Test
{
protected:
    // The controller does nothing until it observes the app state, so this runs before any
    // recording a test starts.
    void SetUp() override { controller.startObservingAppState(); }

    // window() is null until the first area recording, so it is checked before visibility is
    // asked.
    bool shown() const { return controller.window() && controller.window()->isVisible(); }

    QScreen *screen = QGuiApplication::primaryScreen();
    AppStateDriver driver;
    RecordingFocusWindowController controller{*driver.app};
};

TEST_F(RecordingFocusTest, ShownOverTheScreenOfTheSelectionWhileARecordingIsActive)
{
    const QRect frame = screen->geometry();
    const QRectF selected(frame.x() + 100.5, frame.y() + 80, 300, 200);
    // The fraction in 100.5 is there so that pixel 100 is only partly selected, and the mask below
    // must still leave it undimmed.
    auto session = driver.record(AppStateDriver::area(selected, screen->name()));
    ASSERT_TRUE(shown());
    RecordingFocusView *view = controller.window();
    EXPECT_EQ(view->geometry(), frame) << "the whole screen, panels included";
    // The cut-out is given relative to the screen's own origin, which is also the window's origin.
    EXPECT_EQ(view->cutout(), QRectF(100.5, 80, 300, 200));
    EXPECT_FALSE(view->mask().contains(QPoint(101, 81)));
    EXPECT_FALSE(view->mask().contains(QPoint(100, 80))) << "a partly covered pixel is not dimmed";
    EXPECT_TRUE(view->mask().contains(QPoint(99, 80)));
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(view->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    // Wrapping up and auto-stopped keep it; processing hides it at once.
    session->reportElapsed(150);
    EXPECT_TRUE(shown());
    // The first report of 150 leaves the state unchanged, while 180 causes an automatic stop. The
    // window stays up through both.
    session->reportElapsed(180);
    ASSERT_EQ(driver.app->state(), RecordingState::autoStopped());
    EXPECT_TRUE(shown());
    session->completeFinalization();
    ASSERT_EQ(driver.app->state(), RecordingState::processing());
    EXPECT_FALSE(shown());

    // The next recording reuses the window.
    driver.app->cancel();
    // No screen name is given this time. The screen comes from the rectangle, and the same view
    // object must come back.
    driver.record(AppStateDriver::area(selected, std::nullopt));
    EXPECT_TRUE(shown());
    EXPECT_EQ(controller.window(), view);
}

TEST_F(RecordingFocusTest, NeverShownForAWholeDisplayRecordingOrOutsideARecording)
{
    // A whole-display recording has no selection, so no window is ever created, not even a hidden
    // one.
    driver.record(std::nullopt);
    EXPECT_EQ(controller.window(), nullptr);
    driver.app->stop();
    driver.sessions.last()->completeFinalization();
    // A processing reply that fails with noVideoTrack puts the app into the failed state, still
    // with no window.
    Listed::last(driver.services.processCalls).reply->resolve(fail(RunError(ProcessingError{ProcessingError::Kind::noVideoTrack, {}, 0})));
    ASSERT_TRUE(driver.app->state().isFailed());
    EXPECT_EQ(controller.window(), nullptr);

    // A cancelled recording with a selection hides it again.
    driver.app->dismiss();
    // The default record() here yields an area selection, since the window shows.
    auto session = driver.record();
    EXPECT_TRUE(shown());
    driver.app->cancel();
    session->completeFinalization();
    EXPECT_EQ(driver.app->state(), RecordingState::idle());
    EXPECT_FALSE(shown());
}

TEST_F(RecordingFocusTest, ScreenOfASelectionFallsBackFromTheNameToTheRectangle)
{
    const QRect frame = screen->geometry();
    const QRectF inside(frame.x() + 10, frame.y() + 10, 50, 50);
    // The lookup matches by name first. An unknown name falls back to the screen the rectangle
    // lies on, and a rectangle on no screen gives the primary screen.
    EXPECT_EQ(RecordingFocusWindowController::screen(AppStateDriver::area(inside, screen->name())), screen);
    EXPECT_EQ(RecordingFocusWindowController::screen(AppStateDriver::area(inside, QStringLiteral("no-such-output"))), screen);
    // Nowhere at all: the main screen.
    EXPECT_EQ(RecordingFocusWindowController::screen(AppStateDriver::area(QRectF(-90000, -90000, 10, 10))), screen);
}

TEST_F(RecordingFocusTest, ElapsedTimeAndLevelsDoNotTouchTheWindow)
{
    auto session = driver.record();
    ASSERT_TRUE(shown());
    RecordingFocusView *view = controller.window();
    // Moving the view by hand makes any repeated geometry update visible, because it would put the
    // window back at the screen's origin.
    view->move(view->pos() + QPoint(7, 0)); // an apply would put it back
    session->reportElapsed(1.0);
    session->reportLevel(0.5f);
    EXPECT_EQ(view->geometry().topLeft(), screen->geometry().topLeft() + QPoint(7, 0));
    // A new selection moves the cut-out.
    driver.app->cancel();
    session->completeFinalization();
    // Only a new selection re-applies the geometry and the cut-out, which also undoes the manual
    // move.
    driver.record(AppStateDriver::area(QRectF(screen->geometry().topLeft() + QPointF(20, 30), QSizeF(40, 50))));
    EXPECT_EQ(view->geometry(), screen->geometry());
    EXPECT_EQ(view->cutout(), QRectF(20, 30, 40, 50));
}

// Without a compositor the window is its frame only; a selection of the whole screen leaves no
// frame, and then no part of the window may show (an empty shape would mean the whole window).
TEST(RecordingFocusWithoutACompositor, FramesTheSelectionAndNeverCoversTheWholeScreen)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    AppStateDriver driver;
    // The fake reports no compositor, so the window shows only a frame around the selection.
    FakeDesktopCompositing compositing(false);
    RecordingFocusWindowController controller(*driver.app, &compositing);
    controller.startObservingAppState();
    const QRect frame = screen->geometry();
    auto session = driver.record(AppStateDriver::area(QRectF(frame.topLeft() + QPointF(100, 80), QSizeF(300, 200)), screen->name()));
    RecordingFocusView *view = controller.window();
    ASSERT_TRUE(view && view->isVisible());
    EXPECT_FALSE(view->isComposited());
    EXPECT_TRUE(view->mask().contains(QPoint(99, 79)));
    EXPECT_FALSE(view->mask().contains(QPoint(100, 80)));
    // Pixel 96,79 lies outside the frame, which holds only while kFrameWidth is below four.
    EXPECT_FALSE(view->mask().contains(QPoint(96, 79))) << "nothing beyond the frame";

    driver.app->cancel();
    session->completeFinalization();
    // A whole-screen selection leaves no frame bands. Because an empty mask would show the entire
    // window, the mask must be non-empty yet still lie wholly off the screen's area.
    driver.record(AppStateDriver::area(QRectF(frame), screen->name()));
    ASSERT_TRUE(view->isVisible());
    EXPECT_FALSE(view->mask().isEmpty()) << "no shape at all: the window would cover the recording";
    EXPECT_FALSE(view->mask().intersects(QRect(QPoint(0, 0), frame.size())));

    // When composited, a whole-screen cut-out also leaves an empty dimming shape, so the same
    // off-screen mask must remain.
    compositing.setActive(true); // a compositor starts: still nothing over the recording
    EXPECT_TRUE(view->isComposited());
    EXPECT_FALSE(view->mask().intersects(QRect(QPoint(0, 0), frame.size())));
}

} // namespace
