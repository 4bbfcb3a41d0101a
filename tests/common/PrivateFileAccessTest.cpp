/*
 * Checks PrivateFileAccess on a real temporary folder. A read check must succeed without touching
 * permission bits, even for user-made read-only modes or a read-only mount, while a write check
 * narrows the folder to 0700 and the file to 0600. A read is also refused with ELOOP when either
 * the file or its folder is a symbolic link, and the link's target keeps its modes. Reading a path
 * whose folder does not exist yet succeeds and creates nothing.
 */
#include "common/PrivateFileAccess.h"
#include "support/ReadOnlyMount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace {
int modeOf(const QString &path)
{
    struct stat st {};
    // lstat reports a symbolic link's own mode rather than its target's; the result is the 0777
    // permission bits, or -1 when the path cannot be examined.
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

struct Place
{
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Lumko"));
    QString file = folder + QStringLiteral("/recent_prompts.json");

    // The folder and its file, with these modes.
    bool make(int folderMode, int fileMode)
    {
        // The file is written and given its mode before the folder's mode is set, so a folder mode
        // without write permission such as 0555 only lands once the file exists; any failed step
        // returns false.
        if (!QDir().mkpath(folder))
            return false;
        {
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write("[]") != 2)
                return false;
        }
        return chmod(QFile::encodeName(file).constData(), mode_t(fileMode)) == 0
            && chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0;
    }
};
} // namespace

TEST(PrivateFileAccessTest, AReadLeavesTheModesAsTheyAreAndOnlyAWriteNarrowsThem)
{
    const struct
    {
        const char *name;
        int folderMode;
        int fileMode;
        bool readOnlyMount;
    } cases[] = {
        {"private", 0700, 0600, false},
        {"made read-only by the user", 0555, 0444, false},
        {"wider, on a read-only file system", 0755, 0644, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Place place;
        ASSERT_TRUE(place.make(c.folderMode, c.fileMode));
        {
            // The mount object lives only inside this block, so it is destroyed before the write
            // check below.
            std::unique_ptr<ReadOnlyMount> mount;
            if (c.readOnlyMount) {
                mount = std::make_unique<ReadOnlyMount>(place.folder);
                // GTEST_SKIP ends the whole test at this point, not just this case.
                if (!mount->isMounted())
                    GTEST_SKIP() << "no right to mount a read-only folder here";
            }
            const auto read = PrivateFileAccess::checkForReading(place.file);
            EXPECT_TRUE(read) << (read ? std::string() : read.error().description().toStdString());
            EXPECT_EQ(modeOf(place.folder), c.folderMode);
            EXPECT_EQ(modeOf(place.file), c.fileMode);
        }
        ASSERT_TRUE(PrivateFileAccess::checkForWriting(place.file));
        EXPECT_EQ(modeOf(place.folder), 0700);
        EXPECT_EQ(modeOf(place.file), 0600);
    }
}

TEST(PrivateFileAccessTest, AReadRefusesALinkAndFindsNothingWhereNothingIs)
{
    Place place;
    EXPECT_TRUE(PrivateFileAccess::checkForReading(place.file)) << "no folder yet";
    EXPECT_FALSE(QFile::exists(place.folder)) << "a read creates nothing";

    Place elsewhere;
    ASSERT_TRUE(elsewhere.make(0755, 0644));
    // Only the folder is created here, and the file path becomes a link to a file elsewhere that
    // has wider modes.
    ASSERT_TRUE(QDir().mkpath(place.folder));
    ASSERT_TRUE(QFile::link(elsewhere.file, place.file));
    auto read = PrivateFileAccess::checkForReading(place.file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code(), ELOOP);

    ASSERT_TRUE(QFile::remove(place.file));
    ASSERT_TRUE(QDir(place.folder).removeRecursively());
    // Now the folder itself is the link; the read is still refused, and the target folder and file
    // keep 0755 and 0644.
    ASSERT_TRUE(QFile::link(elsewhere.folder, place.folder));
    read = PrivateFileAccess::checkForReading(place.file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code(), ELOOP);
    EXPECT_EQ(modeOf(elsewhere.folder), 0755);
    EXPECT_EQ(modeOf(elsewhere.file), 0644);
}
