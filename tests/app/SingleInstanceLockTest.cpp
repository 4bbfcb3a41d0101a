/*
 * Exercises SingleInstanceLock against real lock files. A second holder is refused, with the
 * owner's process id, until the first lets go. A lock left by a killed process is taken over. An
 * unusable folder fails with a readable message. A holder test in this same binary, run as a child
 * process, plays the dead instance. Tests that redirect TemporaryFiles reset it at their end,
 * because that setting outlives each test.
 */
#include "app/SingleInstanceLock.h"
#include "pipeline/TemporaryFiles.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// Set by the takeover test in the child's environment to the lock path; the holder test reads it
// and skips when it is absent.
const char *holderVariable = "LUMKO_LOCK_HOLDER";

struct SingleInstanceLockTest : ::testing::Test
{
    QTemporaryDir dir;
    // Built from dir, which is declared first and so already exists when this initialiser runs.
    QString path = dir.filePath(QStringLiteral("instance.lock"));
};
} // namespace

TEST_F(SingleInstanceLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    auto first = std::make_unique<SingleInstanceLock>(path);
    ASSERT_EQ(first->acquire(), SingleInstanceLock::Outcome::acquired);
    EXPECT_EQ(first->acquire(), SingleInstanceLock::Outcome::acquired); // asking again is harmless

    SingleInstanceLock second(path);
    EXPECT_EQ(second.acquire(), SingleInstanceLock::Outcome::heldByAnotherInstance);
    EXPECT_FALSE(second.isHeld());
    // Both locks live in this process, so the reported owner is this process's own id.
    EXPECT_EQ(second.ownerProcessId(), QCoreApplication::applicationPid());
    EXPECT_EQ(second.refusalMessage(),
              QStringLiteral("Lumko is already running (process %1).").arg(QCoreApplication::applicationPid()));

    // Destroying the first lock lets it go; the retry then succeeds and clears the refusal
    // message.
    first.reset();
    EXPECT_EQ(second.acquire(), SingleInstanceLock::Outcome::acquired);
    EXPECT_EQ(second.refusalMessage(), QString());
}

TEST_F(SingleInstanceLockTest, ALockLeftByADeadInstanceIsTakenOver)
{
    QProcess holder;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(holderVariable), path);
    holder.setProcessEnvironment(env);
    // Runs this test binary again, filtered to the holder test, so that a separate process owns
    // the lock.
    holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=SingleInstanceLockHolder.*")});
    QByteArray output;
    // Reads until the holder announces it has the lock. The loop also ends if no output arrives
    // within 30 seconds or the pipe closes; the assertion then shows whatever was read.
    while (!output.contains("holding\n") && holder.waitForReadyRead(30000))
        output += holder.readAllStandardOutput();
    ASSERT_TRUE(output.contains("holding\n")) << output.toStdString();

    SingleInstanceLock lock(path);
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Outcome::heldByAnotherInstance);
    EXPECT_EQ(lock.ownerProcessId(), holder.processId());

    holder.kill(); // no chance to release: the lock file stays behind
    holder.waitForFinished();
    ASSERT_TRUE(QFile::exists(path));
    // A lock file left on disk is not enough to refuse: once its owner is dead, acquire takes the
    // lock over.
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Outcome::acquired);
}

TEST_F(SingleInstanceLockTest, AnUnusableFolderFailsWithAClearMessage)
{
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The lock's parent is a plain file, so no lock file can be created under it.
    SingleInstanceLock lock(blocker.fileName() + QStringLiteral("/instance.lock"));
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Outcome::failed);
    EXPECT_TRUE(lock.refusalMessage().startsWith(QStringLiteral("Lumko could not check whether it is already running")));
}

TEST_F(SingleInstanceLockTest, DefaultLockLivesInThePrivateFolderOutsideTheSweep)
{
    TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
    const QString lockPath = SingleInstanceLock::defaultLockFilePath().value();
    EXPECT_EQ(lockPath, dir.filePath(QStringLiteral("tmp/instance.lock")));
    SingleInstanceLock lock;
    ASSERT_EQ(lock.acquire(), SingleInstanceLock::Outcome::acquired);
    EXPECT_EQ(QFile::permissions(lockPath) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions()) << "the lock file is this user's only";
    // The sweep clears the same folder, yet it must leave the lock file in place.
    TemporaryFiles::sweep();
    EXPECT_TRUE(QFile::exists(lockPath));
    TemporaryFiles::setDirectoryForTesting({});
}

TEST_F(SingleInstanceLockTest, ARefusedPrivateFolderGivesNoLockAndSaysWhy)
{
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    // The private folder is a symbolic link to a real folder. The lock must refuse it rather than
    // follow it, and the still-empty target afterwards shows nothing was created through the link.
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("tmp"))));
    TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));
    SingleInstanceLock lock;
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Outcome::failed);
    EXPECT_EQ(lock.refusalMessage(), QStringLiteral("Lumko could not check whether it is already running: "
                                                    "a symbolic link, not a folder: %1.")
                                         .arg(dir.filePath(QStringLiteral("tmp"))));
    EXPECT_TRUE(QDir(outside).isEmpty());
    TemporaryFiles::setDirectoryForTesting({});
}

TEST_F(SingleInstanceLockTest, APrivateFolderThatCantBeMadeIsNamedWithTheSystemsReason)
{
    // A file where the cache folder should be: nothing can be made inside it.
    QFile blocker(dir.filePath(QStringLiteral("cache")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Making this path fails at cache/Lumko, the first level under the plain file, so that folder
    // is named along with the system's error text.
    TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("cache/Lumko/tmp")));
    SingleInstanceLock lock;
    EXPECT_EQ(lock.acquire(), SingleInstanceLock::Outcome::failed);
    EXPECT_EQ(lock.refusalMessage(), QStringLiteral("Lumko could not check whether it is already running: "
                                                    "cannot create %1: Not a directory.")
                                         .arg(dir.filePath(QStringLiteral("cache/Lumko"))));
    TemporaryFiles::setDirectoryForTesting({});
}

// Runs only as the child of ALockLeftByADeadInstanceIsTakenOver: takes the lock and waits to be killed.
TEST(SingleInstanceLockHolder, HoldUntilKilled)
{
    if (!qEnvironmentVariableIsSet(holderVariable))
        GTEST_SKIP() << "runs in a child process";
    SingleInstanceLock lock(qEnvironmentVariable(holderVariable));
    ASSERT_EQ(lock.acquire(), SingleInstanceLock::Outcome::acquired);
    // Flushed at once so the parent, reading through a pipe, sees the line while this process
    // still holds the lock.
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    // Never returns on its own; the parent ends it with kill, which gives the lock no chance to be
    // released.
    QEventLoop().exec();
}
