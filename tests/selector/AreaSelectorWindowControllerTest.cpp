/*
 * Drives AreaSelectorWindowController with synthetic Qt mouse and key events sent to its overlay
 * window, over fake window and microphone lists and a preferences store backed by a temporary
 * settings file. The fixture's present() wires the confirm and cancel callbacks to collect results
 * and to check that the overlay is already gone when either runs. The mouse helpers turn press,
 * move and release into sendEvent calls in window coordinates. Tests then read the controller's
 * state to check hover, menu, drag and mode changes, and the SelectionRect handed to confirm.
 * TearDown calls teardown() so no overlay outlives a test.
 */
#include "selector/AreaSelectorWindowController.h"

#include "app/PreferencesStore.h"
#include "common/UserDefaults.h"
#include "selector/ActionBarGeometry.h"
#include "selector/AreaSelectorWindow.h"
#include "support/FakeCapturePlatform.h"
#include "support/FakeWindowList.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
// The controller over fakes, presented on the offscreen screen, driven by the events the window
// would receive.
class AreaSelectorWindowControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Settings live in a fresh temporary directory, so a stored microphone never carries over
        // between tests.
        ASSERT_TRUE(dir.isValid());
        microphones->deviceList = {{QStringLiteral("usb-mic"), QStringLiteral("USB Microphone")},
                                   {QStringLiteral("headset"), QStringLiteral("Headset")}};
        // The offscreen primary screen need not sit at the origin, so frames are built relative to
        // its top-left and confirmed rects are compared after the same translation.
        screen = QRectF(QGuiApplication::primaryScreen()->geometry());
        // In front: the editor; behind it: the terminal. Frames in global coordinates.
        windowList->windows = {
            {11, QRectF(100, 100, 300, 200).translated(screen.topLeft()), QStringLiteral("Editor"), QStringLiteral("Gedit"), {}},
            {22, QRectF(200, 150, 300, 250).translated(screen.topLeft()), QString(), QStringLiteral("XTerm"), {}},
        };
    }

    // Closes any overlay a test left up, so the next test starts with none.
    void TearDown() override { controller.teardown(); }

    void present()
    {
        // Confirmed selections and the cancel count are collected for the test; both callbacks
        // assert that the window is already null when they run.
        controller.present(
            preferences, [this](const SelectionRect &s) {
                EXPECT_EQ(controller.window(), nullptr) << "the overlay is gone before the callback";
                confirmed.push_back(s);
            },
            [this] {
                EXPECT_EQ(controller.window(), nullptr);
                ++cancelled;
            });
        ASSERT_NE(controller.window(), nullptr);
    }

    // Sends a mouse event to the overlay window; true when it was consumed.
    bool mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // Moves carry no button of their own, while presses and releases name the left button;
        // `buttons` is the held set, so a drag move passes LeftButton and a release passes none,
        // as Qt reports after the button is let go.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // The global position is mapped from the window, so local and global coordinates agree as
        // they would for a real event.
        QMouseEvent event(type, at, controller.window()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        // QEvent starts accepted by default; clearing it makes isAccepted() afterwards report
        // whether a handler took the event.
        event.setAccepted(false);
        return QCoreApplication::sendEvent(controller.window(), &event) && event.isAccepted();
    }
    void press(QPointF at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void dragTo(QPointF at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPointF at) { mouse(QEvent::MouseButtonRelease, at); }
    void moveTo(QPointF at) { mouse(QEvent::MouseMove, at); }
    void click(QPointF at)
    {
        press(at);
        release(at);
    }
    void drag(QPointF from, QPointF to)
    {
        press(from);
        // The midpoint move gives the controller at least two motion events between press and
        // release, as a real drag would.
        dragTo((from + to) / 2);
        dragTo(to);
        release(to);
    }
    void key(Qt::Key k)
    {
        // Keys are sent only while an overlay exists, so a test may press keys after it closed
        // without touching a null window.
        if (controller.window())
            QTest::keyClick(controller.window(), k);
    }
    // Where the action bar of the current selection stands.
    QRectF bar() const
    {
        // Dereferences the selection, so this is only called after a drag or click has produced
        // one; the bar is placed for the screen's width and height.
        const auto selection = controller.state()->confirmableSelection();
        return ActionBarGeometry::actionBarOrigin(*selection, screen.width(), screen.height());
    }

    QTemporaryDir dir;
    // Members initialise in declaration order: the directory exists before the settings path is
    // taken from it, and the store is built on the defaults.
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    PreferencesStore preferences{defaults};
    std::shared_ptr<FakeWindowList> windowList = std::make_shared<FakeWindowList>();
    std::shared_ptr<FakeMicrophoneService> microphones = std::make_shared<FakeMicrophoneService>();
    // The controller shares ownership of the fakes, so the test can change windowList->windows
    // while the overlay is up and later lookups see the change.
    AreaSelectorWindowController controller{windowList, microphones};
    QRectF screen;
    std::vector<SelectionRect> confirmed;
    int cancelled = 0;
};
} // namespace

TEST_F(AreaSelectorWindowControllerTest, PresentsOverTheWholeScreenWithTheStoredMicrophone)
{
    // A stored id that matches no device is kept as stored, not reset; both fake devices are still
    // listed.
    preferences.setMicrophoneDeviceID(QStringLiteral("gone-device"));
    present();
    EXPECT_EQ(QRectF(controller.window()->geometry()), screen);
    EXPECT_EQ(controller.state()->microphones().size(), 2);
    EXPECT_EQ(controller.state()->selectedMicrophoneID(), QStringLiteral("gone-device")) << "kept as stored";

    // A second present while the overlay is up is ignored, its callbacks included.
    AreaSelectorWindow *first = controller.window();
    int calls = 0;
    controller.present(preferences, [&](const SelectionRect &) { ++calls; }, [&] { ++calls; });
    EXPECT_EQ(controller.window(), first) << "a second present leaves the overlay as it is";
    // Escape cancels through the first present's callbacks only.
    key(Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(calls, 0) << "the ignored present's callbacks are never called";
}

TEST_F(AreaSelectorWindowControllerTest, ADragConfirmsTheAreaInGlobalCoordinates)
{
    present();
    // Dragging up and left from 400,300 to 100,150 normalises to a top-left of 100,150 and a size
    // of 300 by 150.
    drag({400, 300}, {100, 150});
    EXPECT_EQ(controller.state()->confirmableSelection(), QRectF(100, 150, 300, 150));
    key(Qt::Key_Return);
    ASSERT_EQ(confirmed.size(), 1u);
    // The confirmed rect is global: the window-local rect shifted by the screen's top-left.
    EXPECT_EQ(confirmed[0].rect, QRectF(100, 150, 300, 150).translated(screen.topLeft()));
    EXPECT_EQ(confirmed[0].screenLocalizedName, QGuiApplication::primaryScreen()->name());
    EXPECT_EQ(confirmed[0].target, SelectionRect::Target::area());
    // After confirm both the window and the state are released.
    EXPECT_EQ(controller.window(), nullptr);
    EXPECT_EQ(controller.state(), nullptr);
}

TEST_F(AreaSelectorWindowControllerTest, ReturnConfirmsOnlyWhatIsLargeEnough)
{
    present();
    // 10,10 to 90,300 is 80 by 290, narrower than 100, so neither Return nor Enter confirms and
    // the overlay stays up.
    drag({10, 10}, {90, 300});
    key(Qt::Key_Return);
    key(Qt::Key_Enter);
    EXPECT_TRUE(confirmed.empty()) << "smaller than 100 x 100";

    // Still held, but large enough: Return takes it although no bar is shown.
    press({10, 10});
    // A 200 by 200 drag while the button is still held is not confirmable, since no release has
    // ended it, yet Enter confirms it.
    dragTo({210, 210});
    EXPECT_FALSE(controller.state()->confirmableSelection());
    key(Qt::Key_Enter);
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].rect.size(), QSizeF(200, 200));
}

TEST_F(AreaSelectorWindowControllerTest, RecordButtonAndMicrophoneMenu)
{
    present();
    // A 200 by 200 selection from 100,100 gives an action bar whose chip and Record button are
    // located through ActionBarGeometry.
    drag({100, 100}, {300, 300});
    const QRectF record = ActionBarGeometry::recordButtonRect(bar());
    const QRectF chip = ActionBarGeometry::micChipRect(bar());

    // Hover flags follow the pointer: only one of Record and chip is hovered at a time.
    moveTo(record.center());
    EXPECT_TRUE(controller.state()->isRecordButtonHovered());
    moveTo(chip.center());
    EXPECT_FALSE(controller.state()->isRecordButtonHovered());
    EXPECT_TRUE(controller.state()->isMicChipHovered());

    // The press on the chip opens the menu; releasing far away at 700,500 must not turn into a
    // drag from the chip.
    press(chip.center());
    release(QPointF(700, 500));
    ASSERT_TRUE(controller.state()->isMicMenuOpen());
    EXPECT_EQ(controller.state()->dragRect(), QRectF(100, 100, 200, 200)) << "the chip click leaves the rectangle";

    // The menu is measured for three rows, one more than the two devices; the test takes rows as
    // 30 high below 6 of padding, so row n's middle is top + 6 + 30n + 15.
    const QRectF menu = ActionBarGeometry::micMenuRect(3, *controller.state()->confirmableSelection(), screen.width(),
                                                       screen.height());
    // top + 51 is row 1's middle, so index 1 is highlighted; top + 2 lies in the padding and
    // highlights nothing.
    moveTo(QPointF(menu.left() + 20, menu.top() + 6 + 30 + 15));
    EXPECT_EQ(controller.state()->highlightedMicIndex(), 1);
    moveTo(QPointF(menu.left() + 20, menu.top() + 2));
    EXPECT_EQ(controller.state()->highlightedMicIndex(), std::nullopt) << "the top padding is no row";

    // A click in the padding closes the menu without a pick, so the stored device stays empty.
    click(QPointF(menu.left() + 20, menu.top() + 2));
    EXPECT_FALSE(controller.state()->isMicMenuOpen()) << "a click in the padding only closes";
    EXPECT_EQ(preferences.microphoneDeviceID(), QString());

    click(chip.center());
    // top + 81 is row 2's middle, the headset: the preference is written at once, before any
    // confirm.
    click(QPointF(menu.left() + 20, menu.top() + 6 + 2 * 30 + 15));
    EXPECT_EQ(preferences.microphoneDeviceID(), QStringLiteral("headset")) << "stored at once";
    EXPECT_EQ(controller.state()->selectedMicrophoneID(), QStringLiteral("headset"));
    EXPECT_EQ(controller.state()->dragRect(), QRectF(100, 100, 200, 200)) << "a menu pick starts no drag";

    click(chip.center());
    // With the menu open, Escape only closes it; a second Escape would cancel.
    key(Qt::Key_Escape);
    EXPECT_FALSE(controller.state()->isMicMenuOpen()) << "Escape first closes the menu";
    EXPECT_EQ(cancelled, 0);

    click(chip.center());
    // A press alone on Record confirms; no release is sent.
    press(record.center()); // a click on Record confirms even with the menu open
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(cancelled, 0);
}

// Qt delivers the second press of a quick pair as a double-click: it counts as a press.
TEST_F(AreaSelectorWindowControllerTest, AQuickSecondPressIsAPress)
{
    // Sends the double-click type Qt gives a second press that follows quickly on the first.
    const auto secondPress = [this](QPointF at) { mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton); };
    const auto secondClick = [&](QPointF at) {
        secondPress(at);
        release(at);
    };
    present();
    drag({100, 100}, {300, 300});
    const QRectF chip = ActionBarGeometry::micChipRect(bar());
    click(chip.center());
    ASSERT_TRUE(controller.state()->isMicMenuOpen());
    // A second click on the chip toggles the menu shut even though it arrives as a double-click.
    secondClick(chip.center());
    EXPECT_FALSE(controller.state()->isMicMenuOpen()) << "the second click on the chip closes the menu";

    // A click at 500,400, then a double-click press there dragged to 700,600, must yield a 200 by
    // 200 selection started by the second press.
    click({500, 400});
    secondPress({500, 400});
    dragTo({700, 600});
    release({700, 600});
    EXPECT_EQ(controller.state()->confirmableSelection(), QRectF(500, 400, 200, 200)) << "the second press starts a drag";

    // Space switches to window mode; 450,350 lies only in the terminal, while 250,200 lies in both
    // and the editor, 11, is in front.
    key(Qt::Key_Space);
    click({450, 350});
    secondClick({250, 200});
    EXPECT_EQ(controller.state()->settledWindowID(), 11u) << "the second click picks the window under it";
}

TEST_F(AreaSelectorWindowControllerTest, WindowModePicksTheWindowAsItIsAtTheClick)
{
    present();
    // Space switches to window mode, which lists both fake windows.
    key(Qt::Key_Space);
    ASSERT_EQ(controller.state()->mode(), AreaSelectorState::Mode::window);
    EXPECT_EQ(controller.state()->windows().size(), 2);

    moveTo({250, 200}); // over both: the editor is in front
    EXPECT_EQ(controller.state()->highlightedWindowID(), 11u);
    key(Qt::Key_Return); // only highlighted: Return still takes it
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].target, SelectionRect::Target::window(11, QStringLiteral("Editor")));
    // The confirmed frame is the editor's, in global coordinates.
    EXPECT_EQ(confirmed[0].rect, QRectF(100, 100, 300, 200).translated(screen.topLeft()));

    // A second session over the same controller and fakes.
    present();
    key(Qt::Key_Space);
    moveTo({450, 350}); // only the terminal
    // Before the click the editor closes and the terminal moves.
    windowList->windows.erase(windowList->windows.begin());
    // After the erase the terminal is element 0; 20 to the right it spans 220..520, so 450,350
    // still hits it and the click settles on 22.
    windowList->windows[0].frame.translate(20, 0);
    click({450, 350});
    EXPECT_EQ(controller.state()->settledWindowID(), 22u);
    windowList->windows[0].frame.translate(0, 30); // and moves again before Record
    press(ActionBarGeometry::recordButtonRect(bar()).center());
    ASSERT_EQ(confirmed.size(), 2u);
    EXPECT_EQ(confirmed[1].target, SelectionRect::Target::window(22, QStringLiteral("XTerm")));
    // The frame is read again at confirm: 200 + 20 and 150 + 30 give 220,180, so the second move
    // after the click is taken into account.
    EXPECT_EQ(confirmed[1].rect, QRectF(220, 180, 300, 250).translated(screen.topLeft()));

    present();
    key(Qt::Key_Space);
    // A third session: the terminal is settled, then every window closes.
    click({450, 350});
    windowList->windows.clear(); // the chosen window closes
    // Return finds the settled window gone, confirms nothing and clears the settled id.
    key(Qt::Key_Return);
    EXPECT_EQ(confirmed.size(), 2u) << "a window that is gone is never recorded";
    EXPECT_FALSE(controller.state()->settledWindowID());
    // Space returns to area mode; Escape then cancels, the only cancel in this test.
    key(Qt::Key_Space);
    EXPECT_EQ(controller.state()->mode(), AreaSelectorState::Mode::area);
    key(Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
}

TEST_F(AreaSelectorWindowControllerTest, OtherKeysAndButtonsPassOn)
{
    present();
    // eventFilter is called directly; a false return means the event goes on to the window
    // unhandled.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_FALSE(controller.eventFilter(controller.window(), &letter));
    // A right-button press is neither consumed nor able to start a drag.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    EXPECT_FALSE(controller.eventFilter(controller.window(), &right));
    EXPECT_FALSE(controller.state()->isDragging());
}

TEST_F(AreaSelectorWindowControllerTest, ACallbackThatThrowsLeavesNoOverlayBehind)
{
    // Collects log lines written while it exists, so the failure message can be checked.
    LogCapture log;
    // The confirm callback throws; the controller must catch it, log it and still have closed the
    // overlay.
    controller.present(preferences, [](const SelectionRect &) { throw std::runtime_error("boom"); }, [] {});
    drag({10, 10}, {300, 300});
    key(Qt::Key_Return);
    EXPECT_EQ(controller.window(), nullptr);
    // The expected line has <private> where the failure detail would go, so the exception text is
    // not in it.
    EXPECT_TRUE(log.summary().contains(QStringLiteral("ui|error|area selector confirm callback failed — <private>")))
        << log.summary().join(QLatin1Char('\n')).toStdString();

    // The cancel callback throws a non-standard exception, an int, with the same outcome.
    controller.present(preferences, [](const SelectionRect &) {}, [] { throw 42; });
    key(Qt::Key_Escape);
    EXPECT_EQ(controller.window(), nullptr);
    // A normal present after both throws checks that the controller still accepts a new session.
    present(); // and the selector still works
}
