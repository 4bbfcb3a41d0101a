#include "app/PermissionsManager.h"
#include "common/TimerSource.h"
#include "common/UserDefaults.h"
#include "platform/linux/LinuxPermissionBackend.h"
#include "platform/linux/gui/QtAppWindows.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

bool floats(const QWidget &widget)
{
    return widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}
} // namespace

// The manager over the real backend and the real windows of the headless desktop.
TEST(PermissionsManagerDesktopTest, ReadsTheDesktopAndBringsTheSetupWindowForward)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    PermissionsManager manager(defaults, std::make_unique<LinuxPermissionBackend>(), std::make_unique<QtAppWindows>(),
                               TimerSource::system());
    EXPECT_EQ(manager.screenRecordingStatus(), PermissionStatus::granted);
    EXPECT_EQ(manager.microphoneStatus(), PermissionStatus::granted);
    EXPECT_EQ(manager.accessibilityStatus(), PermissionStatus::notDetermined);

    QWidget setup;
    setup.setWindowTitle(QStringLiteral("Setup"));
    setup.resize(300, 200);
    setup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&setup));
    QWidget frameless(nullptr, Qt::FramelessWindowHint); // not a titled window: left alone
    frameless.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frameless));

    // The shortcut's grab succeeded: accessibility turns granted at once.
    manager.reportHotKeyGrab(true);
    EXPECT_EQ(manager.accessibilityStatus(), PermissionStatus::granted);
    // A permission that turns granted brings the app forward (the refresh's rule is tested over fakes).
    manager.bringAppToFront();
    EXPECT_TRUE(floats(setup));
    EXPECT_FALSE(floats(frameless));
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &setup; }));
    EXPECT_TRUE(waitUntil([&] { return !floats(setup); })) << "the level is put back once the window is key";
    EXPECT_TRUE(setup.isVisible());
}
