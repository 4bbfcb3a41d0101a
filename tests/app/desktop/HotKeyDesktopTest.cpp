// The recording hot key of the real application (its test build) on the headless desktop: typed
// with xdotool it reaches the application; held by another X client first, it is refused, logged
// with the chord, and the application runs on.
#include "support/OtherClientKeyGrab.h"
#include "support/DesktopApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QString applicationPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/lumko_testbuild"));
}

class HotKeyDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        ASSERT_TRUE(QFileInfo::exists(applicationPath())) << "build the lumko_testbuild target first";
        ASSERT_TRUE(home.isValid());
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
        if (HasFailure())
            std::fprintf(stderr, "--- application output ---\n%s\n--- end ---\n", output.constData());
    }

    void start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(applicationPath(), {});
        ASSERT_TRUE(app.waitForStarted(10000));
    }

    // Waits until the application wrote a line holding `text`.
    bool waitForOutput(const QString &text, int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] {
            output += app.readAll();
            return QString::fromUtf8(output).contains(text) || app.state() != QProcess::Running;
        }, timeoutMs) && QString::fromUtf8(output).contains(text);
    }

    QTemporaryDir home;
    QProcess app;
    QByteArray output;
};

TEST_F(HotKeyDesktopTest, TypedChordReachesTheApplication)
{
    start();
    ASSERT_TRUE(waitForOutput(QStringLiteral("toggleRecording grabbed as Super+Shift+R")));
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("super+shift+r")));
    EXPECT_TRUE(waitForOutput(QStringLiteral("[hotkey] default: fired")));
}

TEST_F(HotKeyDesktopTest, ChordHeldByAnotherProgramIsLoggedAndTheApplicationRunsOn)
{
    OtherClientKeyGrab other(KeyChord::defaultRecording());
    ASSERT_TRUE(other.holds());
    start();
    ASSERT_TRUE(waitForOutput(QStringLiteral("toggleRecording not grabbed — Super+Shift+R is held by another program")));
    // The press goes to the program that holds the chord; Lumko keeps running.
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("super+shift+r")));
    ASSERT_TRUE(other.receivesPress()) << "the press went elsewhere";
    output += app.readAll();
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_FALSE(QString::fromUtf8(output).contains(QStringLiteral("fired")));
}

} // namespace
