/*
 * The two tests record a chosen rectangle through AppStateDriver on a real X desktop and check,
 * from grabs of the screen, what the RecordingFocusWindowController overlay draws. With a
 * compositing manager, everything outside the rectangle is dimmed, the rectangle stays clear and
 * the pill shows above it undimmed. Without one, only a thin red frame stands just outside the
 * rectangle. Each test polls screen grabs with QTest::qWaitFor, saves the last grab to the
 * screenshot directory, checks with xdotool that clicks pass through, and ends the recording to
 * see the overlay hidden. stackingIndex reads the X stacking order to check which window lies
 * above which.
 */
#include "platform/linux/gui/X11DesktopCompositing.h"
#include "status/PillHostView.h"
#include "status/PillWindowController.h"
#include "status/RecordingFocusGeometry.h"
#include "status/RecordingFocusView.h"
#include "status/RecordingFocusWindowController.h"
#include "support/AppStateDriver.h"
#include "support/Compositor.h"
#include "support/Screenshot.h"
#include "widgets/Palette.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Where a top-level window stands in the X server's stacking order (0 = bottom); -1 when it is
// not a child of the root window (a window manager's frame holds it).
int stackingIndex(WId window)
{
    // A connection of its own to the default display; it is disconnected on every path, also when
    // connecting failed, as xcb requires.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    int index = -1;
    if (!xcb_connection_has_error(connection)) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        // The query tree reply lists the root's children from bottom to top, so the loop index is
        // the stacking position; the reply is malloc'd and must be freed.
        if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr)) {
            const xcb_window_t *children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
                if (children[i] == xcb_window_t(window))
                    index = i;
            free(tree);
        }
    }
    xcb_disconnect(connection);
    return index;
}

// A plain full-screen window in one known colour that counts the clicks it gets.
class Backdrop : public QWidget
{
public:
    // Frameless, so the one colour covers the whole window with no decoration.
    explicit Backdrop(QColor color) : QWidget(nullptr, Qt::FramelessWindowHint), m_color(color) {}
    int presses = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }
    // Any button counts; the tests only check that presses rose above zero.
    void mousePressEvent(QMouseEvent *) override { ++presses; }

private:
    QColor m_color;
};

bool near(const QColor &a, const QColor &b, int tolerance)
{
    // Compares red, green and blue only, ignoring alpha; the tolerance absorbs the rounding of
    // blending.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor halfDark(const QColor &c)
{
    // The expected dimmed colour, each channel halved with integer division: (40, 160, 220)
    // becomes (20, 80, 110), and the checks allow 4 per channel.
    return QColor(c.red() / 2, c.green() / 2, c.blue() / 2);
}

QImage grabScreen(QScreen *screen)
{
    // grabWindow(0) takes the whole screen from its top-left, which is why points below subtract
    // the screen origin; RGB32 makes every pixel opaque.
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(FocusOverlayDesktop, DimsAroundTheRecordedRectangleUnderThePill)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    Compositor compositor;
    ASSERT_TRUE(compositor.ready()) << "no compositing manager";

    const QColor background(40, 160, 220);
    Backdrop backdrop(background);
    // Not the whole screen: the window manager would treat an undecorated window that fills the
    // screen as a full-screen one and stack it above everything.
    backdrop.setGeometry(screen->geometry().adjusted(0, 40, 0, 0));
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    AppStateDriver driver;
    X11DesktopCompositing compositing;
    PillWindowController pill(*driver.app, &compositing);
    RecordingFocusWindowController focus(*driver.app, &compositing);
    focus.startObservingAppState();
    const QRect screenRect = screen->geometry();
    // 400 by 250 at (300, 300) from the screen corner; this keeps it apart from the popup placed
    // at (900, 500) below.
    const QRect selected(screenRect.x() + 300, screenRect.y() + 300, 400, 250);
    driver.record(AppStateDriver::area(QRectF(selected), screen->name()));
    ASSERT_NE(focus.window(), nullptr);
    ASSERT_NE(pill.window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(focus.window()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pill.window()));
    // The overlay covers the full screen, not just the available area, and cuts the rectangle out
    // of its own surface.
    EXPECT_EQ(focus.window()->geometry(), screenRect);

    // Points in screen-grab coordinates (the grab starts at the screen's top-left).
    const QPoint origin = screenRect.topLeft();
    // Inset by 2 from the corners so that edge antialiasing cannot decide the result.
    const QList<QPoint> inside = {selected.center() - origin, selected.topLeft() - origin + QPoint(2, 2),
                                  selected.bottomRight() - origin - QPoint(2, 2)};
    // Points left of, diagonally beyond both corners of, and straight above the rectangle; none
    // may be clear.
    const QList<QPoint> outside = {QPoint(100, 700), selected.topLeft() - origin - QPoint(3, 3),
                                   selected.bottomRight() - origin + QPoint(3, 3), QPoint(selected.center().x() - origin.x(), 200)};

    // The pill's own opaque surface: a pixel of its middle row where it draws the plain fill.
    const QImage pillImage = pill.window()->grab().toImage();
    QPoint pillPixel(-1, -1);
    // Skips 2 pixels at each end and stops at the first fully opaque pixel within 2 of the surface
    // colour; if none is found, pillPixel stays at -1 and the assertion fails.
    for (int x = 2; x < pillImage.width() - 2 && pillPixel.x() < 0; ++x) {
        const QColor c = pillImage.pixelColor(x, pillImage.height() / 2);
        if (c.alpha() == 255 && near(c, Palette::surface(), 2))
            pillPixel = QPoint(x, pillImage.height() / 2);
    }
    ASSERT_GE(pillPixel.x(), 0);
    // The pill's window position plus the pixel inside it, shifted into grab coordinates.
    const QPoint pillOnScreen = pill.window()->geometry().topLeft() + pillPixel - origin;

    // The compositor draws on its own schedule: wait until the picture is complete.
    QImage shot;
    const auto composed = [&] {
        // Each poll grabs again, so after the wait shot holds the last picture, the one saved and
        // checked below.
        shot = grabScreen(screen);
        for (const QPoint &p : inside)
            if (!near(shot.pixelColor(p), background, 2))
                return false;
        for (const QPoint &p : outside)
            if (!near(shot.pixelColor(p), halfDark(background), 4))
                return false;
        return near(shot.pixelColor(pillOnScreen), Palette::surface(), 3);
    };
    const bool complete = QTest::qWaitFor(composed, 10000);
    // Saved before the assertion so that a failed wait still leaves the picture to look at.
    shot.save(QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-focus-overlay-and-pill.png")));
    ASSERT_TRUE(complete) << "see desktop-focus-overlay-and-pill.png";
    for (const QPoint &p : inside)
        EXPECT_TRUE(near(shot.pixelColor(p), background, 2)) << "cut-out dimmed at " << p.x() << "," << p.y();
    for (const QPoint &p : outside)
        EXPECT_TRUE(near(shot.pixelColor(p), halfDark(background), 4)) << "not dimmed at " << p.x() << "," << p.y();
    EXPECT_TRUE(near(shot.pixelColor(pillOnScreen), Palette::surface(), 3)) << "the pill is above the overlay, undimmed";

    // A popup opened above the overlay (a menu of another application, our tray panel) stays above
    // it while the recording goes on: windows already shown are not raised again.
    Backdrop popup(QColor(250, 200, 30));
    // Bypassing the window manager makes it an unframed child of the root stacked by X alone, so
    // stackingIndex can find it.
    popup.setWindowFlags(Qt::ToolTip | Qt::BypassWindowManagerHint);
    popup.setGeometry(QRect(screenRect.topLeft() + QPoint(900, 500), QSize(120, 80)));
    popup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // stackingIndex gives -1 for a framed window, so the assertion on overlayIndex also proves the
    // overlay is a direct child of the root.
    const int overlayIndex = stackingIndex(focus.window()->windowHandle()->winId());
    const int pillIndex = stackingIndex(pill.window()->windowHandle()->winId());
    ASSERT_GE(overlayIndex, 0);
    EXPECT_GT(pillIndex, overlayIndex) << "the pill above the overlay";
    EXPECT_GT(stackingIndex(popup.windowHandle()->winId()), pillIndex);
    driver.sessions.last()->reportElapsed(1.2); // the pill shows "0:01" and "0:02"
    driver.sessions.last()->reportElapsed(2.2);
    // Lets the pill handle the elapsed-time updates before the stacking order is read again.
    QCoreApplication::processEvents();
    const int popupIndex = stackingIndex(popup.windowHandle()->winId());
    EXPECT_GT(popupIndex, stackingIndex(pill.window()->windowHandle()->winId())) << "the pill was raised over the popup";
    EXPECT_GT(popupIndex, stackingIndex(focus.window()->windowHandle()->winId())) << "the overlay was raised over the popup";
    popup.hide();

    // Clicks on the dimmed area reach the window beneath.
    const QPoint click = screenRect.topLeft() + QPoint(100, 700);
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(click.x()), QString::number(click.y()),
                                              QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    // The backdrop only sees the press if the overlay lets input through at that point.
    EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop.presses > 0; }, 5000)) << "the overlay took the click";

    // Without a compositor no window is translucent: the overlay then dims nothing and only frames
    // the recorded rectangle (more in the test below).
    if (compositor.startedHere()) {
        // Only a compositor this test started can be stopped; a compositor already running leaves
        // this part out.
        compositor.stop();
        // One pixel outside the rectangle's top-left corner, where the frame must be drawn.
        const QPoint frame = selected.topLeft() - origin - QPoint(1, 1);
        const bool redrawn = QTest::qWaitFor([&] {
            shot = grabScreen(screen);
            // Both must hold at once: the frame has appeared and the dimming is gone from the
            // outside point.
            return near(shot.pixelColor(frame), Palette::recordingRed(), 3) && near(shot.pixelColor(outside.first()), background, 2);
        }, 10000);
        shot.save(QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-focus-overlay-no-compositor.png")));
        ASSERT_TRUE(redrawn) << "see desktop-focus-overlay-no-compositor.png";
        EXPECT_FALSE(focus.window()->isComposited());
        for (const QPoint &p : inside)
            EXPECT_TRUE(near(shot.pixelColor(p), background, 2)) << "overlay in the cut-out at " << p.x() << "," << p.y();
        EXPECT_TRUE(near(shot.pixelColor(pillOnScreen), Palette::surface(), 3)) << "the pill stays above";
    }

    // The recording ends: the overlay goes.
    driver.app->cancel();
    // The session's finalization is completed by hand after the cancel; only then is the overlay
    // expected hidden.
    driver.sessions.last()->completeFinalization();
    EXPECT_FALSE(focus.window()->isVisible());
}

// Without a compositor nothing can be translucent: instead of dimming, a thin frame stands just
// outside the recorded rectangle, and not one pixel inside it is painted.
TEST(FocusOverlayDesktop, WithoutACompositorOnlyAThinFrameStandsAroundTheRecordedRectangle)
{
    if (compositorRunning())
        GTEST_SKIP() << "a compositor of the desktop's own runs; it cannot be stopped here";
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QColor background(40, 160, 220);
    Backdrop backdrop(background);
    backdrop.setGeometry(screen->geometry().adjusted(0, 40, 0, 0));
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    AppStateDriver driver;
    X11DesktopCompositing compositing;
    // The same compositing object goes to the controller, so it must see compositing as inactive.
    ASSERT_FALSE(compositing.isActive());
    RecordingFocusWindowController focus(*driver.app, &compositing);
    focus.startObservingAppState();
    const QRect screenRect = screen->geometry();
    const QRect selected(screenRect.x() + 300, screenRect.y() + 300, 400, 250);
    driver.record(AppStateDriver::area(QRectF(selected), screen->name()));
    ASSERT_NE(focus.window(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(focus.window()));

    // In screen-grab coordinates.
    const QRect recorded = selected.translated(-screenRect.topLeft());
    constexpr int w = RecordingFocusGeometry::kFrameWidth;
    const QColor red = Palette::recordingRed();
    // The frame is checked at its inner edge (one pixel out: top - 1, left - 1, bottom + 1) and at
    // its outer edge (w out: both corners, right + w). With recorded.left() at 300, the inner
    // column is 299.
    const QList<QPoint> frame = {recorded.topLeft() - QPoint(w, w), QPoint(recorded.center().x(), recorded.top() - 1),
                                 QPoint(recorded.left() - 1, recorded.center().y()), QPoint(recorded.right() + w, recorded.center().y()),
                                 QPoint(recorded.center().x(), recorded.bottom() + 1), recorded.bottomRight() + QPoint(w, w)};
    // One pixel past the frame's outer edge, plus a far point: these must show the backdrop
    // unchanged, so nothing is dimmed either.
    const QList<QPoint> beyond = {recorded.topLeft() - QPoint(w + 1, w + 1), QPoint(recorded.center().x(), recorded.bottom() + w + 1),
                                  QPoint(recorded.right() + w + 1, recorded.center().y()), QPoint(100, 700)};
    QImage shot;
    const bool framed = QTest::qWaitFor([&] {
        shot = grabScreen(screen);
        return std::all_of(frame.begin(), frame.end(), [&](const QPoint &p) { return near(shot.pixelColor(p), red, 3); });
    }, 10000);
    shot.save(QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-focus-frame-no-compositor.png")));
    ASSERT_TRUE(framed) << "see desktop-focus-frame-no-compositor.png";
    EXPECT_FALSE(focus.window()->isComposited());

    int painted = 0;
    // QRect's right() and bottom() are inclusive, so every pixel of the 400 by 250 rectangle,
    // 100000 of them, is checked, edges included.
    for (int y = recorded.top(); y <= recorded.bottom(); ++y)
        for (int x = recorded.left(); x <= recorded.right(); ++x)
            painted += near(shot.pixelColor(x, y), background, 2) ? 0 : 1;
    EXPECT_EQ(painted, 0) << "pixels of the recorded rectangle painted over";
    for (const QPoint &p : beyond)
        EXPECT_TRUE(near(shot.pixelColor(p), background, 2)) << "painted or dimmed outside the frame at " << p.x() << "," << p.y();

    // Clicks on the frame reach the window beneath.
    const QPoint click = screenRect.topLeft() + frame.first();
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(click.x()), QString::number(click.y()),
                                              QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop.presses > 0; }, 5000)) << "the frame took the click";

    driver.app->cancel();
    driver.sessions.last()->completeFinalization();
    // The overlay window is kept as an object and only hidden; focus.window() must still be valid
    // here.
    EXPECT_FALSE(focus.window()->isVisible());
}

} // namespace
