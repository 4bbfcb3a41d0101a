#include "common/Error.h"
#include "platform/UnsupportedScreenCaptureService.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
QProcessEnvironment session(const QString &type, const QString &display)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), type);
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}

// The lines of the session check: the microphones' device watch starts with the platform, and says
// whether a sound server is there (which depends on where the test runs).
QList<LogCapture::Line> sessionLines(const LogCapture &log)
{
    QList<LogCapture::Line> lines;
    for (const LogCapture::Line &line : log.lines()) {
        if (!line.text.startsWith(QLatin1String("device watch:")))
            lines.append(line);
    }
    return lines;
}
} // namespace

// Assembling touches no display: what is chosen follows from the environment alone.
TEST(LinuxPlatformTest, AWaylandSessionGetsTheRefusingCaptureAndSaysWhyOnce)
{
    LogCapture log;
    PlatformServices platform = LinuxPlatform::assemble(session(QStringLiteral("wayland"), QStringLiteral(":0")));

    ASSERT_TRUE(platform.capture.screens);
    EXPECT_TRUE(dynamic_cast<UnsupportedScreenCaptureService *>(platform.capture.screens.get()));
    const auto listed = platform.capture.screens->shareableContent();
    ASSERT_TRUE(std::holds_alternative<Error>(listed));
    EXPECT_EQ(std::get<Error>(listed).domain(), ErrorDomain::capture);
    EXPECT_EQ(std::get<Error>(listed).code(), int(CaptureErrorCode::unsupportedSession));
    EXPECT_TRUE(platform.capture.screens->screens().empty());
    EXPECT_FALSE(platform.capture.screens->mainScreen());

    const QList<LogCapture::Line> lines = sessionLines(log);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].category, QStringLiteral("capture"));
    EXPECT_TRUE(lines[0].text.contains(QStringLiteral("Wayland"))) << lines[0].text.toStdString();

    // Everything but the screen capture is the desktop's own.
    EXPECT_TRUE(platform.capture.microphones && platform.capture.createMovieWriter && platform.capture.clock);
    EXPECT_TRUE(platform.media && platform.secrets && platform.permissions && platform.windows && platform.loginItems);
}

TEST(LinuxPlatformTest, AnX11SessionCapturesQuietly)
{
    LogCapture log;
    PlatformServices platform = LinuxPlatform::assemble(session(QStringLiteral("x11"), QStringLiteral(":0")));
    ASSERT_TRUE(platform.capture.screens);
    EXPECT_FALSE(dynamic_cast<UnsupportedScreenCaptureService *>(platform.capture.screens.get()));
    EXPECT_TRUE(sessionLines(log).isEmpty());
}
