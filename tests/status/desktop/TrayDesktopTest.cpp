#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "support/AppStateDriver.h"
#include "support/Screenshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool click(const QPoint &at)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                              QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

TEST(TrayDesktop, ClickOnTheIconOpensThePanelUnderItAndASecondClickClosesIt)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test desktop has a tray host";
    AppStateDriver driver;
    QTemporaryDir dir;
    RecentPromptStore recent(dir.filePath(QStringLiteral("recent_prompts.json")));
    QNetworkAccessManager network;
    UpdaterViewModel updater(QUrl(), QStringLiteral("0.1.0"), &network);
    MenuBarExtra extra(*driver.app, recent, updater, {});

    // The icon is embedded by the tray host (top right here); until then it reports the origin.
    QRect icon;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        icon = extra.trayIcon()->geometry();
        return icon.isValid() && !icon.isEmpty() && icon.x() > 0;
    }, 10000));

    ASSERT_TRUE(click(icon.center()));
    MenuBarPanelView *panel = extra.panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
    const QRect available = QGuiApplication::screenAt(icon.center())->availableGeometry();
    EXPECT_GT(panel->geometry().top(), icon.bottom());
    EXPECT_LE(panel->geometry().top(), icon.bottom() + 1 + 4 + std::max(0, available.top() - icon.bottom()));
    EXPECT_TRUE(available.contains(panel->geometry())) << "kept on the screen";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QScreen *screen = QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-tray-panel.png")));

    // A second click on the icon closes it (and does not open it again).
    ASSERT_TRUE(click(icon.center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    QTest::qWait(300); // a replayed click would reopen it within this time
    EXPECT_FALSE(panel->isVisible());

    // Recording turns the icon red; the panel follows the state too.
    driver.record(std::nullopt);
    EXPECT_TRUE(extra.isRecordingShown());
}

} // namespace
