// The area selector on the headless desktop: the real window list, the overlay over the real
// screen with its keyboard grab, and a selection recorded by the real recording session. Run
// under scripts/headless-desktop.
#include "platform/linux/gui/LinuxPlatform.h"
#include "app/AppState.h"
#include "program/HotKeyGate.h"
#include "app/PreferencesStore.h"
#include "common/UserDefaults.h"
#include "pipeline/RecordingSessionAdapter.h"
#include "pipeline/TemporaryFiles.h"
#include "support/FakeDesktopCompositing.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/gui/X11WindowList.h"
#include "selector/ActionBarGeometry.h"
#include "selector/AreaSelectorView.h"
#include "selector/AreaSelectorWindow.h"
#include "selector/AreaSelectorWindowController.h"
#include "support/ChildTestRun.h"
#include "support/Compositor.h"
#include "support/DisplayWait.h"
#include "support/FakeRunServices.h"
#include "support/MovieProbe.h"
#include "support/ScaledRun.h"
#include "support/Screenshot.h"
#include "support/XdoTool.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// A managed window in one colour with a title.
class ColourWindow : public QWidget
{
public:
    // The geometry is the client area asked of the window manager, which then adds a frame around
    // it; tests wait for that frame where it matters.
    ColourWindow(const QString &title, QColor colour, QRect geometry) : m_colour(colour)
    {
        setWindowTitle(title);
        setGeometry(geometry);
    }

protected:
    // Fills the whole client area in one colour, so screen samples anywhere inside it read that
    // colour.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// A window with a text field that takes the keyboard focus, to see where typed keys go.
class TypingWindow : public QWidget
{
public:
    // The field is a child of the window, so the window owns and deletes it.
    TypingWindow() : field(new QLineEdit(this))
    {
        setWindowTitle(QStringLiteral("typing target"));
        setGeometry(900, 600, 300, 80);
        field->setGeometry(10, 10, 280, 40);
    }

    // Shows the window, gives it the focus and waits until the field has it.
    bool focus()
    {
        // Fails early when the window is never exposed, so the focus wait below is not spent in
        // vain.
        show();
        if (!QTest::qWaitForWindowExposed(this))
            return false;
        // Puts the pointer on the field, 150,30 from the window's corner inside the field at 10,10
        // (280 by 40), before asking for activation.
        xdotool({QStringLiteral("mousemove"), QString::number(x() + 150), QString::number(y() + 30)});
        activateWindow();
        field->setFocus();
        // Waits up to 10 s for both the window's activation and the field's focus, since the
        // window manager acts asynchronously.
        return QTest::qWaitFor([this] { return isActiveWindow() && field->hasFocus(); }, 10000);
    }

    // Types text with the X test extension; true when the field received it within `wait` ms.
    bool receives(const QString &text, int wait = 5000)
    {
        // Clearing first keeps text from an earlier call from counting; xdotool types through the
        // X server, so keys reach whichever window holds the keyboard.
        field->clear();
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
        // Only the whole text counts and an empty field never does, so while another window holds
        // the keyboard the wait runs out after `wait` ms and returns false.
        return QTest::qWaitFor([&] { return !field->text().isEmpty() && field->text() == text; }, wait);
    }

    QLineEdit *field;
};

class AreaSelectorDesktopTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // Refuses to run outside the headless desktop script, which sets this variable.
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        ASSERT_TRUE(dir.isValid());
        screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
    }


    // Puts the overlay up and waits until it is on the screen with the keyboard.
    void present(std::function<void(const SelectionRect &)> onConfirm = {}, std::function<void()> onCancel = {})
    {
        if (!onConfirm)
            onConfirm = [this](const SelectionRect &s) { confirmed.push_back(s); };
        if (!onCancel)
            onCancel = [this] { ++cancelled; };
        controller.present(preferences, std::move(onConfirm), std::move(onCancel));
        ASSERT_NE(controller.window(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        // The overlay must hold the keyboard grab once it is exposed, otherwise keys sent by the
        // tests would reach other windows.
        ASSERT_TRUE(controller.window()->holdsKeyboard()) << "the overlay did not get the keyboard";
    }

    // Drags on the screen from one point to another with the X test extension.
    static void drag(QPoint from, QPoint to)
    {
        // One xdotool call chains move, press, a midpoint move, a final move and release, so they
        // arrive in order as one drag.
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                 QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                 QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
                 QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
                 QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    // Names are X key names such as Return, Escape, KP_Enter and space.
    static void key(const QString &name) { xdotool({QStringLiteral("key"), name}); }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    PreferencesStore preferences{defaults};
    // The test switches this fake with setActive to match whether a real compositor runs.
    FakeDesktopCompositing compositing;
    // The controller works over the real X11 window list and the Pulse microphone service.
    AreaSelectorWindowController controller{std::make_shared<X11WindowList>(), std::make_shared<PulseMicrophoneService>(),
                                            &compositing};
    QScreen *screen = nullptr;
    std::vector<SelectionRect> confirmed;
    int cancelled = 0;
};

// Linear search by id, narrowing WId to the uint32_t ids of the list; the returned pointer points
// into `list` and is valid only while that vector lives and is unchanged.
const DesktopWindow *find(const std::vector<DesktopWindow> &list, WId id, size_t *index = nullptr)
{
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == uint32_t(id)) {
            if (index)
                *index = i;
            return &list[i];
        }
    }
    return nullptr;
}

// Splits the display into monitors (name and xrandr geometry, the first on the display's output),
// runs the named test again in a child process with the variable set (Qt reads the monitors at
// start-up), and takes the monitors away again. The child's exit code.
std::optional<int> runOnMonitors(const QString &testName, const QList<std::pair<QString, QString>> &monitors,
                                 const std::pair<QString, QString> &variable)
{
    // `made` stops the loop at the first xrandr call that fails; the first monitor gets the output
    // argument `screen`, the rest `none`.
    bool made = true;
    for (qsizetype i = 0; i < monitors.size() && made; ++i)
        made = QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), monitors[i].first, monitors[i].second,
                                                            i == 0 ? QStringLiteral("screen") : QStringLiteral("none")})
            == 0;
    // The child runs only when every monitor was made.
    const std::optional<int> exitCode = made ? ChildTestRun::run(testName, {variable}) : std::nullopt;
    // Whatever the child left behind.
    for (auto monitor = monitors.rbegin(); monitor != monitors.rend(); ++monitor)
        QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), monitor->first});
    // A failed set-up gives -1, so a caller's comparison with 0 fails; removal above runs either
    // way, in reverse, for every named monitor.
    return made ? exitCode : std::optional<int>(-1);
}

} // namespace

TEST_F(AreaSelectorDesktopTest, WindowsOfKnownSizeAreListedFrontMostFirstAndPicked)
{
    // The two windows overlap over 420..620 by 320..440, and `front` is shown second so it stacks
    // on top.
    ColourWindow back(QStringLiteral("Back window"), QColor(200, 60, 60), QRect(120, 140, 500, 300));
    ColourWindow front(QStringLiteral("Front window ✓"), QColor(60, 160, 60), QRect(420, 320, 600, 350));
    back.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&back));
    front.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&front));
    // The window manager has framed both (the frame geometry includes its decorations).
    ASSERT_TRUE(QTest::qWaitFor([&] { return front.frameGeometry() != front.geometry() && back.frameGeometry() != back.geometry(); }, 10000));

    X11WindowList windows;
    std::vector<DesktopWindow> list;
    size_t backIndex = 0, frontIndex = 0;
    // Stacking order settles asynchronously, so the list is polled until both windows appear with
    // the front one earlier.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        list = windows.onScreenWindows();
        return find(list, back.winId(), &backIndex) && find(list, front.winId(), &frontIndex) && frontIndex < backIndex;
    }, 10000)) << "both windows, the front one first";
    const DesktopWindow *frontEntry = find(list, front.winId());
    // Listed frames include the window manager's decorations, as Qt's frameGeometry does.
    EXPECT_EQ(frontEntry->frame, QRectF(front.frameGeometry()));
    EXPECT_EQ(frontEntry->name, QStringLiteral("Front window ✓"));
    EXPECT_FALSE(frontEntry->ownerName.isEmpty());
    EXPECT_EQ(find(list, back.winId())->frame, QRectF(back.frameGeometry()));

    // Pick the front window where the two overlap: the pick is the front one, with its frame.
    present();
    // Space switches to window mode; the key arrives asynchronously, so the mode is polled.
    key(QStringLiteral("space"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state() && controller.state()->mode() == AreaSelectorState::Mode::window; }, 5000));
    const QPoint overlap(500, 400);
    // 500,400 lies inside both windows, so only stacking decides the pick.
    xdotool({QStringLiteral("mousemove"), QString::number(overlap.x()), QString::number(overlap.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state() && controller.state()->settledWindowID(); }, 5000));
    EXPECT_EQ(*controller.state()->settledWindowID(), uint32_t(front.winId()));
    Screenshot::save(controller.window(), QStringLiteral("desktop-selector-window-selected"));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !confirmed.empty(); }, 5000));
    // The title is kept intact, the non-ASCII check mark included.
    EXPECT_EQ(confirmed[0].target, SelectionRect::Target::window(uint32_t(front.winId()), QStringLiteral("Front window ✓")));
    // The confirmed rect is the frame in global coordinates.
    EXPECT_EQ(confirmed[0].rect, QRectF(front.frameGeometry()));
    EXPECT_EQ(confirmed[0].screenLocalizedName, screen->name());

    // A minimised window, a window on another desktop, a dock and a desktop window are no candidates.
    front.showMinimized();
    // A minimised window drops off the list while the other stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find(windows.onScreenWindows(), front.winId()); }, 10000));
    EXPECT_TRUE(find(windows.onScreenWindows(), back.winId()));
    // Moves `back` to desktop 1, numbered from 0, so it is no longer on the current one.
    xdotool({QStringLiteral("set_desktop_for_window"), QString::number(back.winId()), QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !find(windows.onScreenWindows(), back.winId()); }, 10000))
        << "listed while on another desktop";
    // Each type is set only after the window is listed, so its disappearance shows the list reads
    // window types again on each call.
    for (const char *type : {"_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP"}) {
        SCOPED_TRACE(type);
        // A strip along the bottom of the screen, where a dock would sit.
        ColourWindow special(QStringLiteral("special"), QColor(10, 10, 10), QRect(0, 700, 1440, 100));
        special.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&special));
        ASSERT_TRUE(QTest::qWaitFor([&] { return find(windows.onScreenWindows(), special.winId()); }, 10000));
        // xprop sets _NET_WM_WINDOW_TYPE as a 32-bit atom list holding the one type name.
        ASSERT_EQ(QProcess::execute(QStringLiteral("xprop"),
                                    {QStringLiteral("-id"), QString::number(special.winId()), QStringLiteral("-f"),
                                     QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("32a"), QStringLiteral("-set"),
                                     QStringLiteral("_NET_WM_WINDOW_TYPE"), QString::fromLatin1(type)}),
                  0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !find(windows.onScreenWindows(), special.winId()); }, 10000));
    }
}

TEST_F(AreaSelectorDesktopTest, EveryWayOutGivesTheKeyboardBack)
{
    // The typing window must hold focus and take input before any overlay is shown, so later
    // failures point at the overlay.
    TypingWindow typing;
    ASSERT_TRUE(typing.focus());
    ASSERT_TRUE(typing.receives(QStringLiteral("ready")));

    struct WayOut
    {
        const char *name;
        std::function<void(AreaSelectorDesktopTest &)> leave;
    };
    // Three ways out: Escape, a confirmed drag, and a confirm callback that throws.
    const std::vector<WayOut> ways{
        {"escape", [](AreaSelectorDesktopTest &) { key(QStringLiteral("Escape")); }},
        {"confirm", [](AreaSelectorDesktopTest &) {
             drag({200, 200}, {500, 450});
             key(QStringLiteral("Return"));
         }},
        {"a confirm callback that throws", [](AreaSelectorDesktopTest &t) {
             // The loop has already presented with the default callbacks, and a second present is
             // ignored, so that overlay is torn down before one with the throwing callback is put
             // up.
             t.controller.teardown();
             t.present([](const SelectionRect &) { throw std::runtime_error("callback failed"); }, [] {});
             drag({200, 200}, {500, 450});
             key(QStringLiteral("KP_Enter"));
         }},
    };
    // Each round presents, checks that keys are swallowed, leaves, waits for the window to go and
    // checks that typing works again.
    for (const WayOut &way : ways) {
        SCOPED_TRACE(way.name);
        present();
        // A short 1000 ms wait, since here not receiving the keys is the expected result.
        EXPECT_FALSE(typing.receives(QStringLiteral("xyz"), 1000)) << "keys reached another window while the overlay was up";
        way.leave(*this);
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 5000));
        EXPECT_TRUE(typing.receives(QStringLiteral("back"))) << "the keyboard did not come back";
    }
    // Escape is the only cancel and the plain confirm the only recorded selection; the throwing
    // round uses its own callbacks.
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(confirmed.size(), 1u);

    // The application quits while the overlay is up: its controller goes with it.
    {
        // The controller is destroyed at the end of this block without teardown(); its destruction
        // must release the keyboard grab.
        AreaSelectorWindowController leaving(std::make_shared<X11WindowList>(), std::make_shared<PulseMicrophoneService>());
        leaving.present(preferences, [](const SelectionRect &) {}, [] {});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(leaving.window()));
        EXPECT_FALSE(typing.receives(QStringLiteral("xyz"), 1000));
    }
    EXPECT_TRUE(typing.receives(QStringLiteral("after quit")));
}

// Two quick clicks come from the display as a click and a double-click: both are presses.
TEST_F(AreaSelectorDesktopTest, QuickSecondClicksAreNotLost)
{
    present();
    // A 500 by 300 selection, so the action bar and its chip are shown.
    drag({300, 300}, {800, 600});
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state()->confirmableSelection().has_value(); }, 5000));
    const QRectF selection = *controller.state()->confirmableSelection();
    // The chip is located in window coordinates and then mapped to the display for xdotool.
    const QPoint chip = ActionBarGeometry::micChipRect(ActionBarGeometry::actionBarOrigin(selection, screen->size().width(),
                                                                                        screen->size().height()))
                            .center()
                            .toPoint();
    const QPoint onScreen = controller.window()->mapToGlobal(chip);
    int menuChanges = 0;
    bool open = false;
    // Counts open and close changes as they happen through the changed signal, since both clicks
    // may come too fast for polling to see the open state.
    QObject::connect(controller.state(), &AreaSelectorState::changed, controller.state(), [&] {
        if (controller.state()->isMicMenuOpen() != open) {
            open = !open;
            ++menuChanges;
        }
    });
    xdotool({QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state()->isMicChipHovered(); }, 5000)) << "the pointer is on the chip";
    // Two clicks 80 ms apart, close enough for the second to be reported as a double-click.
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
             QStringLiteral("1")});
    // At least two changes: the menu opened and then closed again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuChanges >= 2; }, 5000)) << "the menu opened and closed: " << menuChanges << " changes";
    EXPECT_FALSE(controller.state()->isMicMenuOpen());

    // A click, then at once a press that drags: the drag makes the new selection.
    const QPoint from(200, 150);
    const QPoint to(500, 450);
    // One xdotool call: a click at `from`, then at once a press there, two moves and a release.
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()), QStringLiteral("click"),
             QStringLiteral("1"), QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
             QString::number(to.x() - 100), QString::number(to.y() - 100), QStringLiteral("mousemove"),
             QString::number(to.x()), QString::number(to.y()), QStringLiteral("mouseup"), QStringLiteral("1")});
    // The expected selection is in window coordinates, spanned by the two mapped points.
    const QRectF expected(controller.window()->mapFromGlobal(from), controller.window()->mapFromGlobal(to));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.state()->confirmableSelection() == expected; }, 5000))
        << "the quick press started no drag";
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 5000));
}

TEST_F(AreaSelectorDesktopTest, ADragAndReturnRecordsExactlyThatRectangle)
{
    // Recordings are written below the test's temporary directory.
    TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
    FakeRunServices services;
    // The application state records with the real Linux capture platform and fake run services.
    AppState app(RecordingSessionAdapter::factory([] { return LinuxPlatform::capture(); }), services.services());
    ColourWindow backdrop(QStringLiteral("backdrop"), QColor(40, 140, 220), QRect(0, 60, 1440, 800));
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    // The guarded pointers become null if the application or preferences are destroyed before the
    // callback runs.
    const QPointer<AppState> weakApp(&app);
    const QPointer<PreferencesStore> weakPreferences(&preferences);
    controller.present(
        preferences, [&](const SelectionRect &s) { startRecordingFromSelection(weakApp, weakPreferences, s); }, [] {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    // 400 by 260 at 300,200, dragged from its top-left to 700,460.
    const QRect expected(300, 200, 400, 260);
    drag(expected.topLeft(), expected.topLeft() + QPoint(expected.width(), expected.height()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state() && controller.state()->confirmableSelection().has_value(); }, 5000));
    key(QStringLiteral("Return"));

    // Waits up to 15 s for recording to start; on failure the state's name is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == RecordingState::recording(); }, 15000)) << app.state().name().toStdString();
    ASSERT_TRUE(app.activeSelection());
    EXPECT_EQ(app.activeSelection()->rect, QRectF(expected));
    EXPECT_EQ(app.activeSelection()->target, SelectionRect::Target::area());
    // At least a second is recorded before stopping, so the movie has frames.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.elapsedSeconds() >= 1.0; }, 15000));
    app.stop();
    // The URL is set once the finished movie is written, which may take up to 30 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.lastRecordingURL().isEmpty(); }, 30000));
    const MovieProbe::Info info = MovieProbe::info(app.lastRecordingURL());
    ASSERT_TRUE(info.opened);
    // The movie is measured in device pixels: at a ratio of 1, 400 by 260.
    const qreal ratio = screen->devicePixelRatio();
    EXPECT_EQ(info.width, qRound(expected.width() * ratio));
    EXPECT_EQ(info.height, qRound(expected.height() * ratio));
    // Dismisses the recording and restores the default temporary directory for later tests.
    app.dismiss();
    TemporaryFiles::setDirectoryForTesting({});
}

TEST_F(AreaSelectorDesktopTest, AClickedWindowIsRecordedAtItsFrame)
{
    TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
    FakeRunServices services;
    AppState app(RecordingSessionAdapter::factory([] { return LinuxPlatform::capture(); }), services.services());
    ColourWindow target(QStringLiteral("Recorded window"), QColor(220, 180, 40), QRect(260, 220, 640, 360));
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    // Waits for the window manager's frame, so frameGeometry includes the decorations.
    ASSERT_TRUE(QTest::qWaitFor([&] { return target.frameGeometry() != target.geometry(); }, 10000));

    const QPointer<AppState> weakApp(&app);
    const QPointer<PreferencesStore> weakPreferences(&preferences);
    controller.present(
        preferences, [&](const SelectionRect &s) { startRecordingFromSelection(weakApp, weakPreferences, s); }, [] {});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    key(QStringLiteral("space"));
    // The centre of the client area picks the window once window mode is on.
    const QPoint inside = target.geometry().center();
    xdotool({QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()), QStringLiteral("click"),
             QStringLiteral("1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state() && controller.state()->settledWindowID(); }, 5000));
    key(QStringLiteral("Return"));

    ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == RecordingState::recording(); }, 15000)) << app.state().name().toStdString();
    ASSERT_TRUE(app.activeSelection());
    EXPECT_EQ(app.activeSelection()->target, SelectionRect::Target::window(uint32_t(target.winId()), QStringLiteral("Recorded window")));
    // The selection keeps the frame, decorations included, while the movie below has the client
    // size.
    EXPECT_EQ(app.activeSelection()->rect, QRectF(target.frameGeometry()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.elapsedSeconds() >= 1.0; }, 15000));
    app.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.lastRecordingURL().isEmpty(); }, 30000));
    const MovieProbe::Info info = MovieProbe::info(app.lastRecordingURL());
    ASSERT_TRUE(info.opened);
    // The window is captured on its own by its id: its contents, without the window manager's
    // decorations around them.
    const QSize client = target.size() * screen->devicePixelRatio();
    EXPECT_EQ(info.width, client.width());
    EXPECT_EQ(info.height, client.height());
    app.dismiss();
    TemporaryFiles::setDirectoryForTesting({});
}

TEST_F(AreaSelectorDesktopTest, OverlayDimsTheScreenWithAndWithoutACompositor)
{
    const QColor colour(40, 160, 220);
    // The backdrop covers the screen except its top 40 pixels.
    ColourWindow backdrop(QStringLiteral("backdrop"), colour, screen->geometry().adjusted(0, 40, 0, 0));
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    // Compares each channel within a tolerance, as screen reads can differ slightly from the
    // painted colour.
    const auto near = [](QColor a, QColor b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    };
    // Integer halves of each channel: 20, 80, 110.
    const QColor dim(colour.red() / 2, colour.green() / 2, colour.blue() / 2);
    const QRect selection(300, 300, 500, 300);

    // The same check runs with a compositor and then without one.
    for (const bool composited : {true, false}) {
        SCOPED_TRACE(composited ? "compositor" : "no compositor");
        std::optional<Compositor> compositor;
        if (composited) {
            // emplace starts a compositor for this iteration; the optional destroys it when the
            // iteration ends.
            compositor.emplace();
            ASSERT_TRUE(compositor->ready());
        } else {
            // Without a compositor, waits until the previous one has exited.
            ASSERT_TRUE(QTest::qWaitFor([] { return !compositorRunning(); }, 10000));
        }
        // Tells the controller which case applies, so it chooses its drawing method accordingly.
        compositing.setActive(composited);
        // The backdrop drawn again after the compositor change: the overlay may take its picture.
        ASSERT_TRUE(DisplayWait::shows(selection.center(), colour) && DisplayWait::shows(QPoint(100, 700), colour))
            << "the backdrop is not on the screen";
        present();
        // The overlay takes a background picture only without a compositor; composited, it has
        // none.
        EXPECT_EQ(controller.window()->view().background().isNull(), composited);
        // QRect::bottomRight is 799,599, one short of the corner; adding 1,1 drags to 800,600 for
        // the full 500 by 300.
        drag(selection.topLeft(), selection.bottomRight() + QPoint(1, 1));
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state()->confirmableSelection().has_value(); }, 5000));

        QImage shot;
        const bool drawn = QTest::qWaitFor([&] {
            // Grabs the root window, so the check sees what is really on the display, converted to
            // RGB32 for direct pixel reads.
            shot = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
            // The selection's centre must be undimmed within 3, and 100,700, outside it, dimmed
            // within 4.
            return near(shot.pixelColor(selection.center()), colour, 3) && near(shot.pixelColor(100, 700), dim, 4);
        }, 10000);
        const QString name = composited ? QStringLiteral("desktop-selector-area-composited") : QStringLiteral("desktop-selector-area-plain");
        // The screenshot is saved whether or not the check passed, for inspection.
        shot.save(QDir(Screenshot::directory()).filePath(name + QStringLiteral(".png")));
        EXPECT_TRUE(drawn) << "see " << name.toStdString() << ".png";

        if (composited) {
            // The microphone menu over the live screen.
            xdotool({QStringLiteral("mousemove"), QStringLiteral("470"), QStringLiteral("634"), QStringLiteral("click"), QStringLiteral("1")});
            ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state()->isMicMenuOpen(); }, 5000));
            // Waits 300 ms more after the menu opens before grabbing the screen.
            QTest::qWait(300);
            screen->grabWindow(0).save(QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-selector-microphone-menu.png")));
        }
        // The first Escape closes the menu when one is open, the second cancels; without a menu
        // the first cancels.
        key(QStringLiteral("Escape"));
        key(QStringLiteral("Escape"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 5000));
    }
}

// Two monitors side by side on the one X screen: the overlay covers only the one under the
// pointer. Qt reads the monitors at start-up, so the check runs in a child process started after
// the monitors were made.
TEST_F(AreaSelectorDesktopTest, TheOverlayCoversOnlyTheMonitorUnderThePointer)
{
    // The two halves of a 1440 by 900 display.
    const QRect left(0, 0, 720, 900);
    const QRect right(720, 0, 720, 900);
    // Set only in the child process, which started after the two monitors were made.
    if (qEnvironmentVariableIsSet("LUMKO_TWO_MONITORS")) {
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        const QColor colour(200, 120, 40);
        ColourWindow backdrop(QStringLiteral("backdrop"), colour, QRect(0, 40, 1440, 860));
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
        // Right first, then left; the pointer is put at each monitor's centre before present.
        for (const QRect &monitor : {right, left}) {
            xdotool({QStringLiteral("mousemove"), QString::number(monitor.center().x()), QString::number(monitor.center().y())});
            present();
            EXPECT_EQ(controller.window()->geometry(), monitor);
            EXPECT_EQ(controller.window()->screen()->geometry(), monitor);
            // 100,200 to 400,500 from the monitor's corner: a 300 by 300 selection.
            drag(monitor.topLeft() + QPoint(100, 200), monitor.topLeft() + QPoint(400, 500));
            key(QStringLiteral("Return"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 5000));
            ASSERT_FALSE(confirmed.empty());
            // The confirmed rect is global, so the right monitor's offset of 720 appears in it.
            EXPECT_EQ(confirmed.back().rect, QRectF(monitor.topLeft() + QPoint(100, 200), QSize(300, 300)));
            EXPECT_EQ(confirmed.back().screenLocalizedName, controller.screenUnderMouse()->name());
        }

        // Another monitor goes away while the overlay is up: it stays.
        xdotool({QStringLiteral("mousemove"), QString::number(right.center().x()), QString::number(right.center().y())});
        present();
        // The left monitor goes away while the overlay is up on the right one.
        ASSERT_EQ(QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("lumko-left")}), 0);
        // Waits until Qt has dropped that screen before checking the overlay.
        ASSERT_TRUE(QTest::qWaitFor([] {
            const QList<QScreen *> screens = QGuiApplication::screens();
            return std::none_of(screens.begin(), screens.end(),
                                [](const QScreen *s) { return s->name() == QStringLiteral("lumko-left"); });
        }, 10000));
        QTest::qWait(300); // the selector looks one step after the change
        EXPECT_NE(controller.window(), nullptr) << "closed although its own monitor is still there";
        EXPECT_EQ(cancelled, 0);

        // The overlay's monitor goes away while it is up: the selection is cancelled.
        ASSERT_EQ(QProcess::execute(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("lumko-right")}), 0);
        // Removing the overlay's own monitor must cancel within 10 s.
        EXPECT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 10000)) << "still up on a gone monitor";
        EXPECT_EQ(cancelled, 1);
        // The child's checks end here; the parent branch below must not run in the child.
        return;
    }

    // The parent makes the two monitors, runs this same test as a child with the variable set, and
    // expects exit code 0.
    EXPECT_EQ(runOnMonitors(QStringLiteral("AreaSelectorDesktopTest.TheOverlayCoversOnlyTheMonitorUnderThePointer"),
                            {{QStringLiteral("lumko-left"), QStringLiteral("720/190x900/254+0+0")},
                             {QStringLiteral("lumko-right"), QStringLiteral("720/190x900/254+720+0")}},
                            {QStringLiteral("LUMKO_TWO_MONITORS"), QStringLiteral("1")}),
              0)
        << "the two-monitor run failed";
}

// A drag that runs on past the edge of the overlay's monitor stops at that edge, side by side and
// stacked, either way: what is recorded is what the overlay drew, not what lies on the other
// monitor.
TEST_F(AreaSelectorDesktopTest, ADragPastTheEdgeOfItsMonitorStopsThere)
{
    struct Drag
    {
        QPoint from, to; // on the display; `from` is on the monitor the overlay opens on
        QRect recorded;
    };
    struct Arrangement
    {
        const char *name;
        QList<std::pair<QString, QString>> monitors;
        std::vector<Drag> drags;
    };
    // Side by side, 600,300 to 900,600 stops at x 720: 120 by 300; 900,300 to 500,650 stops at 720
    // from the right side: 180 by 350. Stacked, 300,300 to 600,700 stops at y 450: 300 by 150;
    // 800,600 to 1000,200 stops at 450: 200 by 150.
    const std::vector<Arrangement> arrangements{
        {"side by side",
         {{QStringLiteral("lumko-left"), QStringLiteral("720/190x900/254+0+0")},
          {QStringLiteral("lumko-right"), QStringLiteral("720/190x900/254+720+0")}},
         {{{600, 300}, {900, 600}, QRect(600, 300, 120, 300)}, {{900, 300}, {500, 650}, QRect(720, 300, 180, 350)}}},
        {"stacked",
         {{QStringLiteral("lumko-top"), QStringLiteral("1440/381x450/119+0+0")},
          {QStringLiteral("lumko-bottom"), QStringLiteral("1440/381x450/119+0+450")}},
         {{{300, 300}, {600, 700}, QRect(300, 300, 300, 150)}, {{800, 600}, {1000, 200}, QRect(800, 450, 200, 150)}}},
    };

    // The child learns its arrangement's index from the variable.
    const QByteArray child = qgetenv("LUMKO_ARRANGEMENT");
    if (!child.isEmpty()) {
        ASSERT_EQ(QGuiApplication::screens().size(), 2);
        for (const Drag &d : arrangements.at(size_t(child.toInt())).drags) {
            SCOPED_TRACE(QStringLiteral("%1,%2 to %3,%4").arg(d.from.x()).arg(d.from.y()).arg(d.to.x()).arg(d.to.y()).toStdString());
            confirmed.clear();
            xdotool({QStringLiteral("mousemove"), QString::number(d.from.x()), QString::number(d.from.y())});
            present();
            const QRect monitor = controller.window()->geometry();
            // A precondition for the case: the drag starts on the overlay's monitor and ends off
            // it.
            ASSERT_TRUE(monitor.contains(d.from) && !monitor.contains(d.to));
            drag(d.from, d.to);
            // The overlay holds local coordinates: for the second side-by-side drag, 720,300 minus
            // the monitor's 720,0 is 0,300.
            const QRectF drawn = QRectF(d.recorded).translated(-monitor.topLeft());
            EXPECT_TRUE(QTest::qWaitFor([&] { return controller.state()->confirmableSelection() == drawn; }, 5000))
                << "the overlay holds " << QDebug::toString(controller.state()->dragRect().value_or(QRectF())).toStdString();
            key(QStringLiteral("Return"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 5000));
            ASSERT_EQ(confirmed.size(), 1u);
            // The confirmed rect is global again, equal to the recorded one.
            EXPECT_EQ(confirmed[0].rect, QRectF(d.recorded)) << QDebug::toString(confirmed[0].rect).toStdString();
        }
        return;
    }
    // The parent runs one child per arrangement, labelled by its name.
    for (size_t i = 0; i < arrangements.size(); ++i) {
        SCOPED_TRACE(arrangements[i].name);
        EXPECT_EQ(runOnMonitors(QStringLiteral("AreaSelectorDesktopTest.ADragPastTheEdgeOfItsMonitorStopsThere"),
                                arrangements[i].monitors, {QStringLiteral("LUMKO_ARRANGEMENT"), QString::number(i)}),
                  0);
    }
}

// With a scale factor the selection and the window frames are Qt's logical pixels: a drag and a
// window measured in the display's pixels come out halved at QT_SCALE_FACTOR=2. Runs in a child
// process started with the factor.
TEST_F(AreaSelectorDesktopTest, AScaleFactorKeepsTheSelectionInLogicalPixels)
{
    if (qEnvironmentVariableIsSet("LUMKO_SCALED")) {
        // QT_SCALE_FACTOR=2 from the parent must give a device pixel ratio of 2.
        ASSERT_EQ(screen->devicePixelRatio(), 2.0);
        ColourWindow window(QStringLiteral("Scaled window"), QColor(90, 90, 200), QRect(100, 80, 300, 200));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, 10000));
        X11WindowList windows;
        const DesktopWindow *entry = nullptr;
        std::vector<DesktopWindow> list;
        // The lambda assigns `entry` as it searches; `entry` points into `list`, which must stay
        // unchanged while it is used.
        ASSERT_TRUE(QTest::qWaitFor([&] { list = windows.onScreenWindows(); return (entry = find(list, window.winId())); }, 10000));
        // Qt rounds each frame margin to whole logical pixels; the list keeps the exact value.
        const QRectF qtFrame(window.frameGeometry());
        // Each edge of the listed frame is within 1 of Qt's rounded frame.
        for (const auto &[listed, qt] : {std::pair{entry->frame.left(), qtFrame.left()}, {entry->frame.top(), qtFrame.top()},
                                         {entry->frame.right(), qtFrame.right()}, {entry->frame.bottom(), qtFrame.bottom()}})
            EXPECT_NEAR(listed, qt, 1.0);
        // The width is near the 300 logical client width; in the display's pixels it would be
        // about 600.
        EXPECT_NEAR(entry->frame.width(), window.width() + 0.0, 4.0) << "logical, not the display's pixels";

        // The recording covers the display pixels the user dragged over: exactly the area of a
        // window placed there (outside the window manager, so it stands where it is put).
        const QColor colour(230, 120, 30);
        // Bypassing the window manager keeps the patch exactly at 100,100 (200 by 150) logical,
        // which is 200..600 by 200..500 in the display's pixels.
        QWidget patch(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        patch.setPalette(QPalette(colour));
        patch.setAutoFillBackground(true);
        patch.setGeometry(100, 100, 200, 150);
        patch.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&patch));
        TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
        FakeRunServices services;
        AppState app(RecordingSessionAdapter::factory([] { return LinuxPlatform::capture(); }), services.services());
        const QPointer<AppState> weakApp(&app);
        // The callback records the selection and starts the recording from it.
        controller.present(
            preferences,
            [&](const SelectionRect &s) {
                confirmed.push_back(s);
                startRecordingFromSelection(weakApp, &preferences, s);
            },
            [] {});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        drag({200, 200}, {600, 500}); // the display's own pixels
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state()->confirmableSelection().has_value(); }, 5000));
        key(QStringLiteral("Return"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !confirmed.empty(); }, 5000));
        // The drag over the display's 200,200 to 600,500 comes out halved: 100,100, 200 by 150.
        EXPECT_EQ(confirmed[0].rect, QRectF(100, 100, 200, 150));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == RecordingState::recording(); }, 15000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.elapsedSeconds() >= 1.0; }, 15000));
        app.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.lastRecordingURL().isEmpty(); }, 30000));
        // The movie is measured in logical pixels like the selection; its picture is the patch.
        const MovieProbe::Info info = MovieProbe::info(app.lastRecordingURL());
        // The movie is 200 by 150, the selection's logical size.
        EXPECT_EQ(info.width, 200);
        EXPECT_EQ(info.height, 150);
        // The mean colour over the whole frame must match the patch within 12 per channel.
        const auto frames = MovieProbe::frameMeans(app.lastRecordingURL(), QRect(0, 0, info.width, info.height));
        ASSERT_FALSE(frames.empty());
        const QColor mean = frames.back().mean;
        EXPECT_NEAR(mean.red(), colour.red(), 12);
        EXPECT_NEAR(mean.green(), colour.green(), 12);
        EXPECT_NEAR(mean.blue(), colour.blue(), 12);
        app.dismiss();
        TemporaryFiles::setDirectoryForTesting({});
        return;
    }
    // The parent starts the child with both the marker and the scale factor set.
    EXPECT_EQ(ChildTestRun::run(QStringLiteral("AreaSelectorDesktopTest.AScaleFactorKeepsTheSelectionInLogicalPixels"),
                                {{QStringLiteral("LUMKO_SCALED"), QStringLiteral("1")}, {QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}}),
              0)
        << "the scaled run failed";
}

// At twice the scale on a 1440 by 900 and a 1280 by 720 screen, the overlay covers the screen and
// the action bar of a selection in its bottom right corner stays on it.
TEST_F(AreaSelectorDesktopTest, AtTwiceTheScaleTheOverlayAndItsActionBarFitTheScreen)
{
    // The parent runs this test once per screen size in a scaled child, then returns.
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("AreaSelectorDesktopTest.AtTwiceTheScaleTheOverlayAndItsActionBarFitTheScreen"));
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    present();
    EXPECT_EQ(controller.window()->geometry(), screen->geometry());
    // The display's pixels are twice the logical size: for a logical 720 by 450, 1440 by 900, so
    // the drag runs from 864,540 to 1436,896.
    const QSize pixels = screen->geometry().size() * 2; // the display's own
    drag(QPoint(pixels.width() * 6 / 10, pixels.height() * 6 / 10), QPoint(pixels.width() - 4, pixels.height() - 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.state()->confirmableSelection().has_value(); }, 5000));
    const QRectF selection = *controller.state()->dragRect();
    // The bar for a selection in the bottom right corner must still lie fully on the logical
    // screen.
    const QRectF bar = ActionBarGeometry::actionBarOrigin(selection, screen->geometry().width(), screen->geometry().height());
    EXPECT_TRUE(QRectF(QPointF(0, 0), screen->geometry().size()).contains(bar));
    // Lets pending drawing reach the display before the screen is saved.
    DisplayWait::drain();
    Screenshot::saveScreen(QStringLiteral("desktop-scale-2-%1-selector").arg(ScaledRun::screenName()));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.window() == nullptr; }, 5000));
}
