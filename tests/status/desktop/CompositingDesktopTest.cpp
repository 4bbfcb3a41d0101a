/*
 * Runs against a live X11 display with real windows and checks how the pill and the tray panel
 * react when a compositor is present or absent. A test compositor is started and stopped while the
 * pill is shown. The activeChanged signal from X11DesktopCompositing is awaited, and the pill's
 * compositing flag and mask are then checked. Pixels are grabbed from the screen to make sure the
 * outline-cut windows are drawn in their own colours and not black. Both tests are skipped when
 * the desktop already runs its own compositor.
 */
#include "platform/linux/gui/X11DesktopCompositing.h"
#include "status/MenuBarPanelView.h"
#include "status/PillHostView.h"
#include "status/PillView.h"
#include "status/PillWindowController.h"
#include "support/AppStateDriver.h"
#include "support/Compositor.h"
#include "support/Screenshot.h"
#include "support/TrayPanelModels.h"
#include "widgets/Palette.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// Window id 0 grabs from the whole desktop of the primary screen, so the result includes whatever
// the display has actually drawn.
QImage grabScreenArea(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

void saveScreenArea(const QRect &area, const QString &name)
{
    // Saves the area as a PNG in the screenshot directory under the given name, so a failed check
    // leaves an image to look at.
    grabScreenArea(area).save(QDir(Screenshot::directory()).filePath(name + QStringLiteral(".png")));
}

// The display tells when a compositor starts and stops; the pill, shown all the while, is cut to
// its outline as soon as compositing stops and whole again when it comes back.
TEST(CompositingDesktop, ThePillFollowsTheCompositorWhileShown)
{
    // A desktop compositor that is already running could not be stopped here, so the
    // compositor-off state could not be reached.
    if (compositorRunning())
        GTEST_SKIP() << "a compositor of the desktop's own runs; it cannot be stopped here";
    X11DesktopCompositing compositing;
    QSignalSpy changes(&compositing, &DesktopCompositing::activeChanged);

    AppStateDriver driver;
    PillWindowController controller(*driver.app, &compositing);
    auto compositor = std::make_unique<Compositor>();
    ASSERT_TRUE(compositor->ready());
    // The wait checks the latest reported value, because several changes may arrive before the
    // compositor is up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.isEmpty() && changes.last().first().toBool(); }, 10000))
        << "the compositor's start is announced";

    driver.record();
    PillHostView *pill = controller.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pill));
    EXPECT_TRUE(pill->isComposited());
    // While composited, an empty mask means the whole window is shown and transparency does the
    // rounding.
    EXPECT_TRUE(pill->mask().isEmpty());

    compositor->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changes.last().first().toBool(); }, 10000)) << "the stop is announced";
    EXPECT_FALSE(pill->isComposited());
    const QRect shape = pill->pillView()->geometry();
    // Once compositing stops, the mask follows the pill's outline, so the corner of its bounding
    // box is outside it and the centre is inside.
    EXPECT_FALSE(pill->mask().contains(shape.topLeft())) << "the round end is cut away";
    EXPECT_TRUE(pill->mask().contains(shape.center()));
    // The rim inside the shape is the pill's own fill, not black, once the display has drawn it.
    const QRect rimPixel(pill->mapToGlobal(QPoint(shape.center().x(), shape.top())), QSize(1, 1));
    // The wait's own result is ignored. The screenshot is saved first and the check comes after
    // it, so a failure still leaves an image behind.
    int rimRed = 0;
    (void)QTest::qWaitFor([&] { return (rimRed = qRed(grabScreenArea(rimPixel).pixel(0, 0))) > 20; }, 10000);
    saveScreenArea(pill->geometry().adjusted(-8, -8, 8, 8), QStringLiteral("desktop-pill-compositor-stopped"));
    EXPECT_GT(rimRed, 20) << "see desktop-pill-compositor-stopped.png";

    // A new compositor must bring the pill back to the composited state with an empty mask,
    // without it being shown again.
    compositor = std::make_unique<Compositor>();
    ASSERT_TRUE(compositor->ready());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill->isComposited() && pill->mask().isEmpty(); }, 10000));
}

TEST(CompositingDesktop, WithoutACompositorTheTrayPanelHasNoBlackCornersOrRim)
{
    if (compositorRunning())
        GTEST_SKIP() << "a compositor runs on this desktop";
    AppStateDriver driver;
    TrayPanelModels models;
    X11DesktopCompositing compositing;
    MenuBarPanelView panel(*driver.app, models.recent, models.updater, {}, false, nullptr, &compositing);
    // These flags show the panel as a frameless popup without a shadow, at a fixed place on the
    // screen.
    panel.setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    panel.move(200, 200);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_FALSE(panel.isComposited());
    EXPECT_FALSE(panel.mask().contains(QPoint(0, 0)));
    const QRect frame = panel.geometry();
    // Every edge pixel inside the outline is the panel's own colour (or its hairline), never black,
    // once the display has drawn it.
    const QPoint edges[] = {QPoint(0, frame.height() / 2), QPoint(frame.width() - 1, frame.height() / 2),
                            QPoint(frame.width() / 2, 0), QPoint(frame.width() / 2, frame.height() - 1)};
    // Grabbing is retried for up to 10 seconds until all four edge midpoints have a red channel
    // above 20, that is until the display has drawn them. The final picture is then checked point
    // by point.
    QImage picture;
    (void)QTest::qWaitFor([&] {
        picture = grabScreenArea(frame);
        return std::all_of(std::begin(edges), std::end(edges), [&](const QPoint &at) { return qRed(picture.pixel(at)) > 20; });
    }, 10000);
    saveScreenArea(frame.adjusted(-8, -8, 8, 8), QStringLiteral("desktop-tray-panel-no-compositor"));
    for (const QPoint at : edges)
        EXPECT_GT(qRed(picture.pixel(at)), 20) << at.x() << "," << at.y() << ": see desktop-tray-panel-no-compositor.png";
}

} // namespace
