/*
 * Tests the private temporary folder helpers: creating the folder and repairing its mode, fresh
 * working-directory and movie names, error reporting, the leftover sweep, the free-space query,
 * and refusing a folder replaced by a link or a file. Before each test the fixture points
 * TemporaryFiles at a tmp path under a fresh QTemporaryDir, and it clears that override
 * afterwards. It collects every log line, whatever the category, so tests can compare exact sweep
 * messages.
 */
#include "pipeline/TemporaryFiles.h"

#include "common/LogStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
struct TemporaryFilesTest : ::testing::Test
{
    QTemporaryDir root;
    QString dir;
    QStringList logLines;

    void SetUp() override
    {
        // The tmp folder is not created here; the first call into TemporaryFiles has to make it.
        dir = root.filePath(QStringLiteral("tmp"));
        TemporaryFiles::setDirectoryForTesting(dir);
        LogStore::instance().setSinkForTesting(
            [this](LogLevel, const QString &, const QString &text) { logLines << text; });
    }
    void TearDown() override
    {
        TemporaryFiles::setDirectoryForTesting({});
        LogStore::instance().setSinkForTesting(nullptr);
    }
    void touch(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
};

// lstat reports a link's own mode rather than its target's. Its result is not checked, so a
// missing path reads as 0.
int modeOf(const QString &path)
{
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    // The mask keeps the permission bits and drops the file type bits, so a private folder reads
    // as 0700.
    return st.st_mode & 0777;
}
} // namespace

TEST_F(TemporaryFilesTest, DirectoryIsPrivateAndItsModeIsRepaired)
{
    EXPECT_EQ(modeOf(TemporaryFiles::directory().value()), 0700);
    // The folder is opened up behind its back; the next directory() call must set it back to 0700.
    chmod(QFile::encodeName(dir).constData(), 0755);
    EXPECT_EQ(modeOf(TemporaryFiles::directory().value()), 0700);
}

TEST_F(TemporaryFilesTest, WorkingDirectoriesAndMoviesGetFreshPrivateNames)
{
    const auto a = TemporaryFiles::makeWorkingDirectory();
    const auto b = TemporaryFiles::makeWorkingDirectory();
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(QFileInfo(*a).fileName().startsWith(QStringLiteral("lumko-work-")));
    // The 11-character prefix lumko-work- plus 36 more characters, the length of the hyphenated
    // 8-4-4-4-12 name the movie pattern below accepts.
    EXPECT_EQ(QFileInfo(*a).fileName().size(), 11 + 36);
    EXPECT_EQ(modeOf(*a), 0700);
    const QString movie = QFileInfo(TemporaryFiles::newMoviePath().value()).fileName();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^lumko-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.mov$")).match(movie).hasMatch())
        << movie.toStdString();
}

TEST_F(TemporaryFilesTest, WorkingDirectoryFailureCarriesTheSystemError)
{
    touch(dir); // a file where the folder should be: fails for root too
    const auto result = TemporaryFiles::makeWorkingDirectory();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, ProcessingError::Kind::workingDirectoryCreationFailed);
    ASSERT_TRUE(result.error().underlying.has_value());
    EXPECT_EQ(result.error().underlying->domain(), ErrorDomain::posix);
}

TEST_F(TemporaryFilesTest, SweepRemovesOnlyOurLeftoversAndNeverFollowsLinks)
{
    const QString tmp = TemporaryFiles::directory().value();
    // Only entries starting with lowercase lumko- count as leftovers. Lumko-upper.mov,
    // other-app.dat and recent_prompts.json must stay.
    touch(tmp + QStringLiteral("/lumko-0000.mov"));
    QDir().mkpath(tmp + QStringLiteral("/lumko-work-1/frames"));
    touch(tmp + QStringLiteral("/lumko-work-1/frames/frame-001.jpg"));
    touch(tmp + QStringLiteral("/other-app.dat"));
    touch(tmp + QStringLiteral("/Lumko-upper.mov"));
    touch(tmp + QStringLiteral("/recent_prompts.json"));
    // A link named like ours that points at a folder outside: the link goes, the folder stays.
    const QString outside = root.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    touch(outside + QStringLiteral("/precious.txt"));
    // Removed items: lumko-0000.mov, lumko-work-1 with its contents, and the link itself, which
    // makes the 3 in the log line.
    ASSERT_TRUE(QFile::link(outside, tmp + QStringLiteral("/lumko-link")));

    TemporaryFiles::sweep();

    // Hidden and system entries are listed too, so nothing left behind escapes the comparison; the
    // name sort puts uppercase L first.
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("Lumko-upper.mov"), QStringLiteral("other-app.dat"), QStringLiteral("recent_prompts.json")}));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/precious.txt")));
    EXPECT_EQ(logLines, QStringList{QStringLiteral("sweep removed 3 orphaned entries")});

    logLines.clear();
    // A second sweep finds nothing, and removing nothing writes no log line.
    TemporaryFiles::sweep();
    EXPECT_TRUE(logLines.isEmpty()) << "a clean folder logs nothing";
}

TEST_F(TemporaryFilesTest, RemovingNothingIsQuietAndFreeBytesIsKnown)
{
    // Removing a path that does not exist is silent.
    TemporaryFiles::removeItemIgnoringErrors(dir + QStringLiteral("/lumko-missing"));
    EXPECT_TRUE(logLines.isEmpty());
    const auto free = TemporaryFiles::freeBytes();
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0);
}

TEST_F(TemporaryFilesTest, ARefusedFolderIsNeverWrittenTo)
{
    const QString outside = root.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const struct
    {
        const char *name;
        std::function<void()> arrange;
    } cases[] = {
        {"symbolic link to a folder elsewhere", [&] { ASSERT_TRUE(QFile::link(outside, dir)); }},
        {"a file in its place", [&] { touch(dir); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // QFile::remove deletes a link itself, not its target, so each case starts with no tmp
        // entry at all.
        QFile::remove(dir);
        c.arrange();
        const auto folder = TemporaryFiles::directory();
        ASSERT_FALSE(folder.ok());
        EXPECT_EQ(folder.error().domain(), ErrorDomain::posix);
        EXPECT_FALSE(TemporaryFiles::newMoviePath().ok());
        const auto work = TemporaryFiles::makeWorkingDirectory();
        ASSERT_FALSE(work.ok());
        EXPECT_EQ(work.error().kind, ProcessingError::Kind::workingDirectoryCreationFailed);
        EXPECT_FALSE(TemporaryFiles::freeBytes());
        logLines.clear();
        TemporaryFiles::sweep();
        // Each helper refuses the folder, and the sweep writes exactly one line explaining why.
        EXPECT_EQ(logLines.size(), 1) << "the sweep says why it left the folder alone";
    }
    EXPECT_TRUE(QDir(outside).isEmpty()) << "nothing was made in the link's target";
    // The target's mode was never changed to 0700, so no call reached through the link.
    EXPECT_NE(modeOf(outside), 0700) << "the link's target keeps its mode";
}

TEST_F(TemporaryFilesTest, LumkosOwnCacheFolderIsPrivateToo)
{
    // With the override cleared, the default location under XDG_CACHE_HOME is used, which is
    // redirected into the test's temporary root.
    TemporaryFiles::setDirectoryForTesting({});
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    const auto folder = TemporaryFiles::directory();
    ASSERT_TRUE(folder.ok()) << folder.error().description().toStdString();
    EXPECT_EQ(*folder, root.filePath(QStringLiteral("cache/Lumko/tmp")));
    // The parent Lumko folder is made private too, not only tmp.
    EXPECT_EQ(modeOf(root.filePath(QStringLiteral("cache/Lumko"))), 0700);
    EXPECT_EQ(modeOf(*folder), 0700);
    qputenv("XDG_CACHE_HOME", oldCache);
}
