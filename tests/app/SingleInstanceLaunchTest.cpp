/*
 * Runs the built application twice against a throwaway home folder to check single-instance
 * behaviour. The first launch clears a leftover recording from its private temporary folder. The
 * second launch must exit with code 1 and a message naming the first instance's process id. It
 * must also leave the first instance's new file and process untouched. The test kills the first
 * process at the end.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The application binary next to the test programs in the build tree.
QString applicationPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/lumko"));
}

// Creates the file, or empties an existing one; returns false when the file can't be opened for
// writing.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

TEST(SingleInstanceLaunch, ASecondLaunchSaysSoAndLeavesTheFirstOnesFilesAlone)
{
    ASSERT_TRUE(QFileInfo::exists(applicationPath())) << "build the lumko target first: " << applicationPath().toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The home folder and every XDG folder point into the temporary home, so neither launch reads
    // or sweeps the real user's files.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    const QString temporary = home.filePath(QStringLiteral("cache/Lumko/tmp"));
    ASSERT_TRUE(QDir().mkpath(temporary));
    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The first instance sweeps what an earlier run left.
    const QString leftover = temporary + QStringLiteral("/lumko-leftover.mov");
    ASSERT_TRUE(touch(leftover));
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(applicationPath(), {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Polls for up to 20 seconds; the leftover vanishing shows the first instance got through its
    // startup sweep, so the second launch meets a running instance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(leftover); }, 20000)) << "the first launch sweeps";

    // A recording of the running instance: a second launch must not sweep it.
    const QString live = temporary + QStringLiteral("/lumko-live.mov");
    ASSERT_TRUE(touch(live));
    // The lock comes first, before the display is opened: the refusal needs none.
    QProcessEnvironment noDisplay = env;
    // With the X11 platform forced and no display set, the second launch would fail while opening
    // the display if it got that far. Exit code 1 with the refusal text shows the lock is checked
    // before that point.
    noDisplay.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    noDisplay.remove(QStringLiteral("DISPLAY"));
    noDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess second;
    second.setProcessEnvironment(noDisplay);
    second.start(applicationPath(), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    const QString message = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(message.contains(QStringLiteral("Lumko is already running (process %1).").arg(first.processId())))
        << message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(10000);
}

} // namespace
