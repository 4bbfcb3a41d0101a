#include "status/DarkAppearance.h"
#include "status/PillHostView.h"
#include "status/PillPlacement.h"
#include "status/PillView.h"
#include "status/PillWindowController.h"
#include "status/ResultPillContent.h"
#include "status/TextButton.h"
#include "support/AppStateDriver.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"
#include "support/ScaledRun.h"
#include "support/ScreenModes.h"
#include "support/Screenshot.h"
#include "widgets/Palette.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The screen shrinks and grows again while the failure pill is up: the pill, which nothing else
// moves in that state, stands at the top centre of the screen as it is now.
TEST(PillPlacementDesktop, ThePillFollowsTheScreenSize)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry().size(), QSize(1440, 900)) << "the headless desktop's screen";
    ScreenModes modes(QSize(1024, 768), screen->name());
    ASSERT_TRUE(modes.ready());

    AppStateDriver driver;
    PillWindowController controller(*driver.app);
    driver.failProcessing();
    ASSERT_TRUE(driver.app->state().isFailed());
    PillHostView *pill = controller.window();
    ASSERT_NE(pill, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pill));
    const auto placed = [&] {
        return !pill->isContentAnimating() && pill->geometry() == PillPlacement::frame(screen->availableGeometry(), pill->size());
    };
    ASSERT_TRUE(QTest::qWaitFor(placed, 5000));

    ASSERT_TRUE(modes.shrink());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->availableGeometry().width() == 1024; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(placed, 5000)) << "still centred for the old width: " << pill->geometry().center().x();

    ASSERT_TRUE(modes.grow());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->availableGeometry().width() == 1440; }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(placed, 5000)) << "still centred for the old width: " << pill->geometry().center().x();
}

} // namespace

namespace {
// At twice the scale on a 1440 by 900 and a 1280 by 720 screen, the pill in each of its states is
// inside the screen's available area once it has come to rest. The expanded result is opened with
// a real click on View: it then has the keyboard, and a real Escape collapses it.
TEST(PillPlacementDesktop, AtTwiceTheScaleThePillInEveryStateFitsTheScreen)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("PillPlacementDesktop.AtTwiceTheScaleThePillInEveryStateFitsTheScreen"));
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    const QRect area = screen->availableGeometry();
    DarkAppearance::apply();
    AppStateDriver driver;
    PillWindowController controller(*driver.app);
    const auto shows = [&](const char *name) {
        SCOPED_TRACE(name);
        PillHostView *pill = controller.window();
        ASSERT_NE(pill, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pill));
        const bool placed = QTest::qWaitFor([&] {
            return !pill->isContentAnimating() && pill->geometry() == PillPlacement::frame(area, pill->size());
        }, 5000);
        EXPECT_TRUE(placed);
        const QRect frame = pill->geometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // Shown and painted: the pill's fill just under its top edge.
        DisplayWait::drain();
        EXPECT_TRUE(DisplayWait::shows(QPoint(frame.center().x(), frame.top() + 4), Palette::surface(), 8));
        Screenshot::saveScreen(QStringLiteral("desktop-scale-2-%1-pill-%2").arg(ScaledRun::screenName(), QString::fromLatin1(name)));
    };

    driver.record();
    shows("recording");
    driver.app->cancel();
    driver.process();
    shows("processing");
    driver.app->cancel();
    driver.failProcessing();
    shows("error");
    driver.app->dismiss();
    QStringList lines{QStringLiteral("# Make the settings remember the last tab")};
    for (int i = 1; i <= 80; ++i)
        lines.append(QStringLiteral("%1. A step of the prompt that is long enough to wrap at the narrow width.").arg(i));
    driver.finish(lines.join(QLatin1Char('\n')));
    shows("result");

    auto *result = qobject_cast<ResultPillContent *>(controller.window()->pillView()->content());
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(DesktopApplication::clickOn(*result->toggleButton()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.app->isResultExpanded(); }, 5000));
    shows("result-expanded");
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.window()->isActiveWindow(); }, 5000)) << "the expanded pill has the keyboard";
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Escape")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.app->isResultExpanded(); }, 5000)) << "Escape collapses it";
    shows("result-collapsed-by-escape");
}
} // namespace
