// The real application (its test build) started where the system sets it limits: a home on a
// read-only file system, and a file-size limit below what the sound server's shared memory
// needs. Run under scripts/headless-desktop.
#include "app/OnboardingState.h"
#include "common/UserDefaults.h"
#include "support/DesktopApplication.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/resource.h>

using namespace DesktopApplication;

namespace {

using StartUpLimitsDesktopTest = DesktopApplicationTest;

// The share of the image's pixels that are dark.
double darkShare(const QImage &image)
{
    qint64 dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += QColor(image.pixel(x, y)).lightness() < 80;
    return image.isNull() ? 0.0 : double(dark) / double(qint64(image.width()) * image.height());
}

} // namespace

TEST_F(StartUpLimitsDesktopTest, AReadOnlyHomeIsNamedOnScreenAndInTheOutput)
{
    // The home becomes a read-only file system for the application alone (a mount namespace of
    // its own): a fresh home where nothing can be made.
    if (!run(QStringLiteral("unshare"), {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("true")}))
        GTEST_SKIP() << "no user and mount namespaces here";
    app.setProcessEnvironment(environment(QUrl(QStringLiteral("http://127.0.0.1:9"))));
    app.start(QStringLiteral("unshare"), {QStringLiteral("-r"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                          QStringLiteral("mount -t tmpfs -o ro lumko-home \"$HOME\" && exec \"$0\""),
                                          applicationPath()});
    ASSERT_TRUE(app.waitForStarted(10000)) << app.errorString().toStdString();

    // Started from a menu there is no terminal: the reason shows in a window.
    const auto frame = waitForWindow([](const QRect &) { return true; }, "message window", 20000);
    ASSERT_TRUE(frame) << "no window said why Lumko stopped";
    const auto window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                        QString::number(app.processId()), QStringLiteral("--name"),
                                                        QStringLiteral("^Lumko can")});
    ASSERT_TRUE(window && !window->trimmed().isEmpty()) << "the window does not say what it is about";
    ASSERT_TRUE(waitUntilFramedAndActive(window->section(u'\n', 0, 0).trimmed()));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, frame->x(), frame->y(), frame->width(),
                                                                     frame->height()).toImage();
    EXPECT_GT(darkShare(shot), 0.6) << "the message window is not in the application's dark look";

    ASSERT_TRUE(key(QStringLiteral("Return")));
    ASSERT_TRUE(app.waitForFinished(10000)) << "the message window did not end the application";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1);
    const QString output = QString::fromLocal8Bit(app.readAllStandardError());
    EXPECT_TRUE(output.contains(QStringLiteral("cannot create %1/cache: Read-only file system").arg(home.path())))
        << output.toStdString();
}

TEST_F(StartUpLimitsDesktopTest, AFileSizeLimitBelowTheSoundServersNeedsEndsNothing)
{
    {
        UserDefaults defaults(defaultsFilePath());
        defaults.setValue(OnboardingState::hasCompletedOnboardingKey, true);
    }
    // 16 MiB: the sound server's shared memory alone wants 64 MiB of one file.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = std::min<rlim_t>(16 << 20, limit.rlim_max);
    app.setChildProcessModifier([limit] { setrlimit(RLIMIT_FSIZE, &limit); });
    app.setProcessEnvironment(environment(QUrl(QStringLiteral("http://127.0.0.1:9"))));
    app.start(applicationPath(), {});
    ASSERT_TRUE(app.waitForStarted(10000)) << app.errorString().toStdString();

    // The tray icon: the application is up.
    ASSERT_TRUE(waitForWindow([](const QRect &r) { return r.width() <= 64 && r.height() <= 64 && r.x() > 0; },
                              "tray icon", 20000));
    // The hot key asks the sound server for the microphone, and then the selector covers the screen.
    ASSERT_TRUE(key(QStringLiteral("super+shift+r")));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const auto selector = waitForWindow([&](const QRect &r) { return r.size() == screen; }, "area selector", 20000);
    EXPECT_TRUE(selector);
    ASSERT_EQ(app.state(), QProcess::Running) << "exit status " << app.exitCode();

    ASSERT_TRUE(key(QStringLiteral("Escape")));
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}
