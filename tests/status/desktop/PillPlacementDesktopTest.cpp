#include "status/PillHostView.h"
#include "status/PillPlacement.h"
#include "status/PillWindowController.h"
#include "support/AppStateDriver.h"
#include "support/ScreenModes.h"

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
