/*
 * Checks LaunchAtLoginController against a fake login item service. The flag is read from the
 * service at construction, after each setEnabled and on refresh, so it shows what the service
 * reports rather than what was asked. isEnabledChanged fires only when that value changes, and
 * failures are logged with their detail hidden.
 */
#include "app/LaunchAtLoginController.h"
#include "support/FakeLoginItemService.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
struct LaunchAtLoginControllerTest : ::testing::Test
{
    FakeLoginItemService service;
    // A fixture member, so it collects every line logged during a test.
    LogCapture log;
};
} // namespace

TEST_F(LaunchAtLoginControllerTest, FlagStartsFromTheSystemAndFollowsSuccessfulChanges)
{
    service.enabled = true;
    LaunchAtLoginController controller(service);
    EXPECT_TRUE(controller.isEnabled());
    QSignalSpy spy(&controller, &LaunchAtLoginController::isEnabledChanged);

    controller.setEnabled(false);
    EXPECT_FALSE(controller.isEnabled());
    controller.setEnabled(true);
    EXPECT_TRUE(controller.isEnabled());
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(LaunchAtLoginControllerTest, FlagShowsTheSystemsAnswerNotTheWish)
{
    LaunchAtLoginController controller(service);
    QSignalSpy spy(&controller, &LaunchAtLoginController::isEnabledChanged);

    // Registration succeeds here but the service still reports disabled, so the flag stays false
    // and no signal fires.
    service.approvalRequired = true; // registering "works" but the system does not start us
    controller.setEnabled(true);
    EXPECT_FALSE(controller.isEnabled());
    EXPECT_EQ(spy.count(), 0);

    // Removed behind our back: seen only once the status is read again.
    service.approvalRequired = false;
    // Trace: this enable fires the first signal. The service then turns off, which stays unseen
    // until refresh (second signal), and the next refresh reads the same value and fires nothing,
    // leaving the count at 2.
    controller.setEnabled(true);
    service.enabled = false;
    EXPECT_TRUE(controller.isEnabled());
    controller.refresh();
    EXPECT_FALSE(controller.isEnabled());
    controller.refresh();
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(LaunchAtLoginControllerTest, FailedTogglesAreLoggedAndTheFlagSpringsBack)
{
    service.enabled = true;
    LaunchAtLoginController controller(service);
    // The disable fails, so the flag reread from the service stays true.
    service.unregisterFailure = Error::posix(EACCES);
    controller.setEnabled(false);
    EXPECT_TRUE(controller.isEnabled());

    // The flag is brought to false first so the failing enable has something to leave unchanged.
    service.enabled = false;
    controller.refresh();
    service.registerFailure = Error::posix(EROFS);
    controller.setEnabled(true);
    EXPECT_FALSE(controller.isEnabled());

    // Error details show as <private> in the log summary.
    EXPECT_EQ(log.summary(), (QStringList{"launchAtLogin|error|toggle to off failed: <private>",
                                          "launchAtLogin|error|toggle to on failed: <private>"}));
}
