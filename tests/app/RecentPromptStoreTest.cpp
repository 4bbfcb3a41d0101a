/*
 * Tests RecentPromptStore, which keeps a newest-first list of prompts in memory and saves it as a
 * JSON array in one file. A fixture gives each test a private temporary folder, a captured log and
 * a fixed clock injected into the store. Tests drive the store through add, remove, clear,
 * setPrompts and retryRead. They then compare the list, the change signals, the loadError,
 * saveError, keptAs and clearPending values, the log summary, and the exact bytes and permission
 * bits on disk. Most cases cover failure paths: oversized, unreadable, linked or non-plain files
 * and read-only mounts. In each of these the store must keep its in-memory list, set unreadable
 * bytes aside unchanged, and never follow a link or wait on a pipe. A clear made while the file
 * cannot be read is kept as a pending flag and applied at the first read that works.
 */
#include "app/RecentPromptFile.h"
#include "app/RecentPromptStore.h"
#include "common/UserDefaults.h"
#include "pipeline/TemporaryFiles.h"
#include "support/FileSizeLimit.h"
#include "support/Listed.h"
#include "support/LogCapture.h"
#include "support/PrivateLogValuesShown.h"
#include "support/QtPrinters.h"
#include "support/ReadOnlyMount.h"
#include "support/SwapAfterCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {
struct RecentPromptStoreTest : ::testing::Test
{
    QTemporaryDir dir;
    // The file sits in a subfolder that does not exist yet, so the store must create the folder
    // itself; its 0700 mode is checked later.
    QString path = dir.filePath(QStringLiteral("Lumko/recent_prompts.json"));
    LogCapture log;
    // The clock carries 250 ms, so tests can see that the saved file keeps whole seconds only, for
    // example 15:29:09.250 saved as 15:29:09.
    QDateTime clock = QDateTime(QDate(2026, 12, 13), QTime(15, 29, 9, 250), Qt::UTC);

    std::unique_ptr<RecentPromptStore> makeStore()
    {
        auto store = std::make_unique<RecentPromptStore>(path);
        // The lambda captures this and reads clock on each call, so a test that reassigns clock
        // (say clock.addSecs(60)) changes the stamp of later adds on a store already built.
        store->setClockForTesting([this] { return clock; });
        return store;
    }
    QByteArray fileBytes() const
    {
        QFile file(path);
        // A missing or unopenable file gives an empty array, so tests can compare bytes before and
        // after without a separate existence check.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &bytes)
    {
        // Creates the history folder first, so tests can plant any bytes where the store will
        // read.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static int mode(const QString &p)
    {
        struct stat st {};
        // Only the permission bits are kept (mask 0777), so results compare directly with 0600 or
        // 0700; -1 means stat failed, for example on a missing path. stat follows links.
        return stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    static QStringList promptTexts(const RecentPromptStore &store)
    {
        QStringList out;
        for (const RecentPrompt &p : store.prompts())
            out << p.prompt;
        return out;
    }
    // "old 1" ... "old <count>", as an earlier run saved them.
    QList<RecentPrompt> savedPrompts(int count) const
    {
        QList<RecentPrompt> out;
        for (int i = 1; i <= count; ++i)
            out.append({QUuid::createUuid(), QStringLiteral("old %1").arg(i), QStringLiteral("old %1").arg(i),
                        clock.addMSecs(-clock.time().msec()).addSecs(-i)});
        return out;
    }
    QStringList keptAside() const
    {
        // The pattern matches only copies of this history set aside; files such as
        // other.json.unreadable-* are not counted.
        return QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("recent_prompts.json.unreadable-*")}, QDir::Files);
    }
};
} // namespace

TEST_F(RecentPromptStoreTest, AddWritesTheTrimmedPromptAsExactPrivateBytes)
{
    auto store = makeStore();
    QSignalSpy spy(store.get(), &RecentPromptStore::promptsChanged);
    // Leading spaces and the trailing newline and tab are trimmed before storing. The title equals
    // the prompt because it is one short line without markers.
    store->add(QStringLiteral("  Fix the \"save\" button in src/ui\n\t"));
    ASSERT_EQ(store->prompts().size(), 1);
    const RecentPrompt &entry = store->prompts().first();
    EXPECT_EQ(entry.prompt, QStringLiteral("Fix the \"save\" button in src/ui"));
    EXPECT_EQ(entry.title, entry.prompt);
    EXPECT_EQ(spy.count(), 1);

    // The expected bytes fix the format: two-space indent, " : " separators, keys in alphabetical
    // order, slashes escaped as \/, and the id upper-case without braces. The timestamp is in UTC
    // with Z and whole seconds, so the clock's 250 ms are gone.
    const QByteArray expected = "[\n"
                                "  {\n"
                                "    \"id\" : \"" + entry.id.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "\",\n"
                                "    \"prompt\" : \"Fix the \\\"save\\\" button in src\\/ui\",\n"
                                "    \"timestamp\" : \"2026-12-13T15:29:09Z\",\n"
                                "    \"title\" : \"Fix the \\\"save\\\" button in src\\/ui\"\n"
                                "  }\n"
                                "]";
    EXPECT_EQ(fileBytes(), expected);
    // A new history is written private: 0600 for the file and 0700 for the folder the store made.
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(QFileInfo(path).absolutePath()), 0700);
}

TEST_F(RecentPromptStoreTest, TextThatTrimsToNothingChangesNothing)
{
    auto store = makeStore();
    QSignalSpy spy(store.get(), &RecentPromptStore::promptsChanged);
    // The text includes U+2028, a line separator, so trimming covers Unicode whitespace and not
    // only ASCII. No file is created, because nothing changed.
    store->add(QStringLiteral(" \n\u2028\t "));
    EXPECT_TRUE(store->prompts().isEmpty());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(RecentPromptStoreTest, OnlyTheNewestEntryIsRefreshedByTheSamePrompt)
{
    auto store = makeStore();
    store->add(QStringLiteral("A"));
    const QUuid firstId = Listed::first(store->prompts()).id;
    clock = clock.addSecs(60);
    // "A\n" trims to "A", equal to the newest entry. That entry keeps its id and only takes the
    // new timestamp, instead of a second entry being added.
    store->add(QStringLiteral("A\n"));
    ASSERT_EQ(store->prompts().size(), 1);
    EXPECT_EQ(store->prompts().first().id, firstId);
    EXPECT_EQ(store->prompts().first().timestamp, clock);

    store->add(QStringLiteral("B"));
    // Only the newest entry is compared. After "B", adding "A" makes a new entry, so older
    // duplicates stay in the list.
    store->add(QStringLiteral("A"));
    EXPECT_EQ(promptTexts(*store), (QStringList{"A", "B", "A"}));
}

TEST_F(RecentPromptStoreTest, HistoryIsCappedOnAddAndOnLoad)
{
    auto store = makeStore();
    // There are 51 adds and a cap of 50, so the oldest, "prompt 1", falls off the end.
    for (int i = 1; i <= 51; ++i)
        store->add(QStringLiteral("prompt %1").arg(i));
    ASSERT_EQ(store->prompts().size(), 50);
    EXPECT_EQ(store->prompts().first().prompt, QStringLiteral("prompt 51"));
    EXPECT_EQ(store->prompts().last().prompt, QStringLiteral("prompt 2"));

    QList<RecentPrompt> sixty;
    // Whole seconds let the sixty entries round-trip through encode and compare equal after the
    // load.
    const QDateTime wholeSecond = clock.addMSecs(-clock.time().msec());
    for (int i = 0; i < 60; ++i)
        sixty.append({QUuid::createUuid(), QStringLiteral("t%1").arg(i), QStringLiteral("p%1").arg(i), wholeSecond});
    writeFile(RecentPromptFile::encode(sixty));
    auto reloaded = makeStore();
    // Cutting a loaded list to 50 is not an error: the log must stay empty.
    ASSERT_EQ(reloaded->prompts().size(), 50);
    EXPECT_EQ(reloaded->prompts(), sixty.first(50)) << "the 50 newest, in file order";
    EXPECT_TRUE(log.lines().isEmpty());
    // The loaded list is p0 to p49. Adding "newest" makes 51, the cap drops p49, and p48 becomes
    // the last entry.
    reloaded->add(QStringLiteral("newest"));
    EXPECT_EQ(reloaded->prompts().size(), 50);
    EXPECT_EQ(reloaded->prompts().last().prompt, QStringLiteral("p48"));
}

TEST_F(RecentPromptStoreTest, FileLargerThanTheStoreWritesIsKeptAsideUnread)
{
    // Answers of at most 100 bytes make a small limit: a valid file over it is refused all the same.
    const QDateTime wholeSecond = clock.addMSecs(-clock.time().msec());
    // There are three entries with 20000-character prompts. With an answer cap of 100 bytes, the
    // largest size allowed for the maximum count is far below their encoded size, as asserted
    // next.
    const QList<RecentPrompt> three(3, {QUuid::createUuid(), QStringLiteral("t"), QString(20000, u'x'), wholeSecond});
    const QByteArray bytes = RecentPromptFile::encode(three);
    ASSERT_GT(bytes.size(), RecentPromptFile::largestSize(RecentPromptStore::maximumCount, 100));
    writeFile(bytes);
    // The store is built with a null second argument and an answer cap of 100, which sets the size
    // limit it applies when loading.
    RecentPromptStore small(path, nullptr, 100);
    EXPECT_TRUE(small.prompts().isEmpty());
    // The log shows only category, level and a private placeholder; the reason itself is hidden by
    // default.
    EXPECT_EQ(log.summary(), QStringList{"history|error|load failed: <private>"});
    // The first save moves the oversized file aside, byte for byte, before writing the new
    // history.
    small.add(QStringLiteral("fresh"));
    const QString folder = QFileInfo(path).absolutePath();
    const QStringList aside = QDir(folder).entryList({QStringLiteral("recent_prompts.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder + QLatin1Char('/') + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);

    // With the real answer cap: one byte over the limit is refused before anything is read (the
    // file is sparse; reading it would take gigabytes of memory).
    QDir(folder).removeRecursively();
    writeFile({});
    // The limit here uses the real default answer cap, and the file is made exactly one byte
    // larger than it.
    const qint64 largest = RecentPromptFile::largestSize(RecentPromptStore::maximumCount, OpenAIClient::defaultMaxAnswerBytes);
    ASSERT_TRUE(QFile::resize(path, largest + 1));
    log.clear();
    auto store = makeStore();
    EXPECT_TRUE(store->prompts().isEmpty());
    EXPECT_EQ(log.summary(), QStringList{"history|error|load failed: <private>"});
}

TEST_F(RecentPromptStoreTest, RemoveAndClearAlwaysNotifyAndRewrite)
{
    auto store = makeStore();
    store->add(QStringLiteral("one"));
    store->add(QStringLiteral("two"));
    const QByteArray before = fileBytes();
    QSignalSpy spy(store.get(), &RecentPromptStore::promptsChanged);

    // The file is deleted and then an unknown id is removed. The store still notifies and saves,
    // rewriting the same two entries, so the bytes match those from before.
    QFile::remove(path);
    store->remove(QUuid::createUuid());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(fileBytes(), before);

    // The last entry is "one", the oldest, so only "two" remains.
    store->remove(Listed::last(store->prompts()).id);
    EXPECT_EQ(promptTexts(*store), QStringList{"two"});

    store->clear();
    // A clear on an already empty list still notifies. The total of 4 counts two removes and two
    // clears.
    store->clear();
    EXPECT_EQ(spy.count(), 4);
    // An empty list encodes as an opening bracket, a blank line and a closing bracket.
    EXPECT_EQ(fileBytes(), QByteArray("[\n\n]"));
}

TEST_F(RecentPromptStoreTest, SettingAnEqualListIsSilentAndNeverWrites)
{
    auto store = makeStore();
    QSignalSpy spy(store.get(), &RecentPromptStore::promptsChanged);
    const QList<RecentPrompt> list{{QUuid::createUuid(), QStringLiteral("t"), QStringLiteral("p"), clock}};
    // The first call differs from the empty list and notifies; the second is equal and silent. No
    // file appears, so setPrompts changes memory without saving.
    store->setPrompts(list);
    store->setPrompts(list);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(RecentPromptStoreTest, FileFromAnyWriterLoadsWithWholeSecondTimestamps)
{
    auto store = makeStore();
    store->add(QStringLiteral("first"));
    auto reloaded = makeStore();
    ASSERT_EQ(reloaded->prompts().size(), 1);
    // The reload shows the clock's 250 ms dropped by the save.
    EXPECT_EQ(reloaded->prompts().first().timestamp, QDateTime(QDate(2026, 12, 13), QTime(15, 29, 9), Qt::UTC));

    // Compact layout, lower-case id, an offset time zone and an unknown member are all fine.
    writeFile(R"([{"title":"T","timestamp":"2026-01-02T03:04:05+02:00","prompt":"P","id":"8a3c2f1e-0b4d-4c5e-9f60-7a8b9c0d1e2f","extra":1}])");
    auto other = makeStore();
    ASSERT_EQ(other->prompts().size(), 1);
    // The lower-case id in the file equals the upper-case form once parsed as a QUuid.
    EXPECT_EQ(other->prompts().first().id, QUuid::fromString(QStringLiteral("8A3C2F1E-0B4D-4C5E-9F60-7A8B9C0D1E2F")));
    // 03:04:05 at +02:00 converts to 01:04:05 UTC.
    EXPECT_EQ(other->prompts().first().timestamp, QDateTime(QDate(2026, 1, 2), QTime(1, 4, 5), Qt::UTC));
    EXPECT_TRUE(log.lines().isEmpty());
}

// A file that cannot be read is said as such; the next save keeps it aside byte for byte and names
// where, in this run and the next ones, until the history is cleared.
TEST_F(RecentPromptStoreTest, UnreadableFileIsLoggedAndKeptAsideOnTheNextSave)
{
    // This fragment is shared by the cases; whole is a complete, readable one-entry file.
    const QByteArray entry = R"("id":"8A3C2F1E-0B4D-4C5E-9F60-7A8B9C0D1E2F","prompt":"P")";
    const QByteArray whole = "[{" + entry + R"(,"timestamp":"2026-01-02T03:04:05Z","title":"T"}])";
    // Each case is a file the loader must reject as a whole. "cut off" drops the last 7 bytes of
    // whole. The nested case goes 5000 levels deep. The bad-id case splices a third object into a
    // valid two-entry file, so one invalid entry rejects the two good ones too.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut off", whole.first(whole.size() - 7)},
        {"no title", "[{" + entry + R"(,"timestamp":"2026-01-02T03:04:05Z"}])"},
        {"a title of the wrong type", "[{" + entry + R"(,"timestamp":"2026-01-02T03:04:05Z","title":7}])"},
        {"fractional seconds", "[{" + entry + R"(,"timestamp":"2026-01-02T03:04:05.5Z","title":"T"}])"},
        {"no time at all", "[{" + entry + R"(,"timestamp":"yesterday","title":"T"}])"},
        {"invalid UTF-8", "[{" + entry + R"(,"timestamp":"2026-01-02T03:04:05Z","title":")" + QByteArray("\xC3\x28\xFF") + R"("}])"},
        {"nested deeper than any reader goes", QByteArray(5000, '[') + QByteArray(5000, ']')},
        {"one bad id among good entries",
         RecentPromptFile::encode(savedPrompts(2)).replace("  }\n]", R"(  },{"id":"not-a-uuid","prompt":"P","timestamp":"2026-01-02T03:04:05Z","title":"T"}])")},
        {"an object, not a list", R"({"prompts":[]})"},
    };
    const QString folder = QFileInfo(path).absolutePath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for every case, so copies set aside by earlier cases are not
        // counted.
        QDir(folder).removeRecursively();
        writeFile(c.bytes);
        log.clear();
        auto store = makeStore();
        EXPECT_TRUE(store->prompts().isEmpty());
        EXPECT_TRUE(store->loadError());
        // A failed load moves nothing yet; the unreadable file is set aside only by the next save.
        EXPECT_EQ(store->keptAs(), std::nullopt);
        EXPECT_EQ(log.summary(), QStringList{"history|error|load failed: <private>"});

        QSignalSpy keptAsChanged(store.get(), &RecentPromptStore::keptAsChanged);
        // This save sets the unreadable file aside, clears loadError and records where the copy
        // went, signalling keptAsChanged exactly once.
        store->add(QStringLiteral("fresh"));
        EXPECT_EQ(promptTexts(*store), QStringList{"fresh"});
        EXPECT_EQ(store->loadError(), std::nullopt);
        ASSERT_EQ(keptAside().size(), 1);
        const QString keptPath = folder + QLatin1Char('/') + keptAside().first();
        EXPECT_EQ(store->keptAs(), keptPath) << "the view is not told where the old prompts went";
        EXPECT_EQ(keptAsChanged.size(), 1);
        QFile kept(keptPath);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);

        // The next run finds it beside the history, until a clear deletes it.
        auto next = makeStore();
        // A new store reads the saved "fresh" and finds the set-aside copy by listing the folder.
        EXPECT_EQ(next->prompts().size(), 1);
        EXPECT_EQ(next->keptAs(), keptPath);
        // clear deletes the set-aside copy, so neither this store nor a later one names it.
        next->clear();
        EXPECT_EQ(next->keptAs(), std::nullopt);
        EXPECT_TRUE(keptAside().isEmpty());
        EXPECT_EQ(makeStore()->keptAs(), std::nullopt);
    }
}

// A file with nothing in it (made and never written, a disk that filled at the wrong moment) is an
// empty history, as an empty settings file is empty settings: nothing is said or set aside.
TEST_F(RecentPromptStoreTest, AnEmptyFileIsAnEmptyHistory)
{
    // Zero bytes and whitespace-only bytes are both read as an empty list.
    for (const QByteArray &bytes : {QByteArray(), QByteArray(" \n\t\n")}) {
        SCOPED_TRACE(bytes.size());
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        writeFile(bytes);
        log.clear();
        auto store = makeStore();
        EXPECT_TRUE(store->prompts().isEmpty());
        EXPECT_EQ(store->loadError(), std::nullopt);
        store->add(QStringLiteral("fresh"));
        EXPECT_EQ(store->keptAs(), std::nullopt);
        EXPECT_TRUE(keptAside().isEmpty());
        EXPECT_EQ(promptTexts(*makeStore()), QStringList{"fresh"});
        // Only error lines are ruled out; other log lines may appear.
        EXPECT_TRUE(log.summary().filter(QStringLiteral("error")).isEmpty()) << log.summary().join(u'\n').toStdString();
    }
}

// Of several copies kept aside, the newest is named, by the time and the count in their names; a
// copy the user moved away is no longer named once the history is looked at again.
TEST_F(RecentPromptStoreTest, TheNewestCopyKeptAsideIsNamedWhileItIsThere)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Two names share a time and differ in suffix. Read as numbers, -10 is newer than -9, although
    // as text "-10" sorts before "-9". An earlier time with no suffix, a name with no time, and
    // another file's copy with a later time must all lose.
    const QStringList names = {"recent_prompts.json.unreadable-20261201T000000Z-9", "recent_prompts.json.unreadable-20261201T000000Z-10",
                               "recent_prompts.json.unreadable-20261130T235959Z", "recent_prompts.json.unreadable-notes",
                               "other.json.unreadable-20991231T000000Z"};
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &name : names) {
        QFile file(folder + QLatin1Char('/') + name);
        // Opening for writing creates each file empty; only the names matter here.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto store = makeStore();
    EXPECT_EQ(store->keptAs(), folder + QStringLiteral("/recent_prompts.json.unreadable-20261201T000000Z-10"));
    ASSERT_TRUE(QFile::remove(*store->keptAs()));
    // retryRead lists the folder again. With the -10 copy deleted, the next newest, -9, is named.
    store->retryRead();
    EXPECT_EQ(store->keptAs(), folder + QStringLiteral("/recent_prompts.json.unreadable-20261201T000000Z-9"));
}

TEST_F(RecentPromptStoreTest, AHistoryNotReadAtStartIsReadAgainBeforeTheFirstSave)
{
    clock = clock.addMSecs(-clock.time().msec()); // as the file keeps it
    const QList<RecentPrompt> twenty = savedPrompts(20);
    const QList<RecentPrompt> fifty = savedPrompts(50);
    const QString folder = QFileInfo(path).absolutePath();
    QTemporaryDir elsewhere;
    const QString shared = elsewhere.filePath(QStringLiteral("recent_prompts.json"));
    // Writes the twenty prompts to a file elsewhere and puts a symbolic link to it at path, which
    // the store refuses to read.
    const auto linkFile = [&] {
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RecentPromptFile::encode(twenty));
        file.close();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(shared, path));
    };
    // atStart makes the history unreadable before the store is built, and mended changes it before
    // the first add. joined is what must follow "new". Case 1 expects new plus twenty. Case 2
    // expects new plus 49 of fifty, because of the cap of 50. Case 3 re-reads an unreadable file,
    // which is set aside, so only "new" is left.
    const struct
    {
        const char *name;
        std::function<void()> atStart;
        std::function<void()> mended;
        QByteArray unreadable; // what is kept aside when the mended file still can't be read
        QList<RecentPrompt> joined;
    } cases[] = {
        {"a linked file, replaced by the file itself", linkFile,
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             writeFile(RecentPromptFile::encode(twenty));
         },
         {}, twenty},
        {"an unreadable file, mended", [&] { writeFile("[{"); }, [&] { writeFile(RecentPromptFile::encode(fifty)); }, {},
         fifty.first(49)},
        {"a linked file, replaced by an unreadable one", linkFile,
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             writeFile("[{\"id\"");
         },
         "[{\"id\"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        c.atStart();
        auto store = makeStore();
        EXPECT_TRUE(store->prompts().isEmpty());
        EXPECT_TRUE(store->loadError());
        QSignalSpy loadErrorChanged(store.get(), &RecentPromptStore::loadErrorChanged);
        c.mended();
        // Because the load at start failed, this add reads the file again before saving and joins
        // what it finds.
        store->add(QStringLiteral("new"));

        const QList<RecentPrompt> expected = QList<RecentPrompt>{Listed::first(store->prompts())} + c.joined;
        EXPECT_EQ(Listed::first(store->prompts()).prompt, QStringLiteral("new"));
        EXPECT_EQ(store->prompts(), expected);
        EXPECT_EQ(makeStore()->prompts(), expected) << "saved";
        EXPECT_EQ(store->loadError(), std::nullopt);
        EXPECT_EQ(store->saveError(), std::nullopt);
        // Whether the re-read succeeds or the save sets the file aside, loadError ends cleared, so
        // at least one change is signalled.
        EXPECT_FALSE(loadErrorChanged.isEmpty());
        if (c.unreadable.isEmpty()) {
            EXPECT_TRUE(keptAside().isEmpty());
        } else {
            ASSERT_EQ(keptAside().size(), 1);
            QFile kept(folder + QLatin1Char('/') + keptAside().first());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.unreadable) << "kept byte for byte";
        }
    }
    // In every case, including after the link was removed, the file elsewhere still holds the
    // twenty prompts.
    QFile other(shared);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), RecentPromptFile::encode(twenty)) << "the link's file was written";
}

TEST_F(RecentPromptStoreTest, ClearingAHistoryNotYetReadLeavesItEmpty)
{
    // The history is a link at start, so neither read nor written: this run's prompt stays in
    // memory. The user puts the file itself back, then clears the history: the prompts the file
    // held are among those cleared, not joined to the list again by the save that follows.
    clock = clock.addMSecs(-clock.time().msec()); // as the file keeps it
    QTemporaryDir elsewhere;
    const QString shared = elsewhere.filePath(QStringLiteral("recent_prompts.json"));
    {
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RecentPromptFile::encode(savedPrompts(20)));
    }
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(QFile::link(shared, path));
    auto store = makeStore();
    store->add(QStringLiteral("new"));
    // The save fails because path is a link, so "new" exists only in memory.
    ASSERT_TRUE(store->saveError());
    ASSERT_EQ(promptTexts(*store), QStringList{"new"});

    ASSERT_TRUE(QFile::remove(path));
    // The link is replaced by a real file holding twenty prompts, which the store has never read.
    writeFile(RecentPromptFile::encode(savedPrompts(20)));
    // The clear must not read those twenty and join them to the list; the empty result is saved to
    // disk.
    store->clear();
    EXPECT_TRUE(store->prompts().isEmpty()) << promptTexts(*store).join(u',').toStdString();
    EXPECT_EQ(store->saveError(), std::nullopt);
    EXPECT_EQ(store->loadError(), std::nullopt);
    EXPECT_TRUE(makeStore()->prompts().isEmpty()) << "saved";
    EXPECT_TRUE(keptAside().isEmpty());
}

TEST_F(RecentPromptStoreTest, AClearMadeWhileTheHistoryCannotBeReadHoldsOnceItCan)
{
    // The history is a link at start, so neither read nor written. The user makes a recording,
    // clears the history and confirms, and only then puts the file itself back: the prompts it
    // held are gone for good, whichever read comes first. Three of them were stamped while the
    // clock ran two hours ahead: they were cleared all the same.
    clock = clock.addMSecs(-clock.time().msec()); // as the file keeps it
    const QDateTime clearedAt = clock;
    QList<RecentPrompt> saved;
    for (int i = 1; i <= 3; ++i)
        saved.append({QUuid::createUuid(), QStringLiteral("ahead %1").arg(i), QStringLiteral("ahead %1").arg(i), clearedAt.addSecs(7200 - i)});
    saved += savedPrompts(20);
    QTemporaryDir elsewhere;
    const QString shared = elsewhere.filePath(QStringLiteral("recent_prompts.json"));
    const struct
    {
        const char *name;
        std::function<void(RecentPromptStore &)> then;
        QStringList kept;
    } cases[] = {
        {"the next recording", [](RecentPromptStore &store) { store.add(QStringLiteral("after the clear")); }, {"after the clear"}},
        {"a look at the history", [](RecentPromptStore &store) { store.retryRead(); }, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clock = clearedAt;
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        {
            QFile file(shared);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(RecentPromptFile::encode(saved));
        }
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        ASSERT_TRUE(QFile::link(shared, path));
        auto store = makeStore();
        // The link makes this save fail, so the clear below cannot reach the file.
        store->add(QStringLiteral("before the clear"));
        ASSERT_TRUE(store->saveError());
        store->clear();
        EXPECT_TRUE(store->prompts().isEmpty());
        EXPECT_TRUE(store->saveError());
        EXPECT_TRUE(store->loadError()) << "still unread";
        EXPECT_TRUE(store->clearPending());

        ASSERT_TRUE(QFile::remove(path));
        // A copy, not a link, puts the same 23 prompts at path as a readable plain file.
        ASSERT_TRUE(QFile::copy(shared, path));
        // The clock moves two minutes on, still before the stamps of the three prompts that run
        // ahead.
        clock = clearedAt.addSecs(120);
        log.clear();
        c.then(*store);
        EXPECT_EQ(promptTexts(*store), c.kept);
        EXPECT_EQ(promptTexts(*makeStore()), c.kept) << "saved";
        EXPECT_EQ(store->saveError(), std::nullopt);
        EXPECT_EQ(store->loadError(), std::nullopt);
        EXPECT_FALSE(store->clearPending());
        EXPECT_TRUE(log.summary().contains(
            "history|default|history read on a later try: 23 saved prompts dropped, cleared before they could be read"))
            << log.summary().join(u'\n').toStdString();
        EXPECT_TRUE(keptAside().isEmpty());
    }
}

// The user clears a history the store cannot read, and quits before mending it. The clear is kept
// beside the settings, so the next run, or a later one, drops what the file held at its first
// read that works (the file was not written since), then forgets it.
TEST_F(RecentPromptStoreTest, AClearTheFileCouldNotTakeOutlivesAQuit)
{
    clock = clock.addMSecs(-clock.time().msec()); // as the file keeps it
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    const QString folder = QFileInfo(path).absolutePath();
    QTemporaryDir elsewhere;
    const QString shared = elsewhere.filePath(QStringLiteral("recent_prompts.json"));
    const auto mend = [&] {
        ASSERT_TRUE(QFile::remove(path));
        writeFile(RecentPromptFile::encode(savedPrompts(20)));
    };
    // A new UserDefaults for each call reads the flag from disk. The comparison with nullopt later
    // shows that boolValue gives no value once the key is gone.
    const auto pendingInTheSettings = [&] { return UserDefaults(settings).boolValue(RecentPromptStore::pendingClearKey); };
    const struct
    {
        const char *name;
        // The next run, given a store over the file as the last run left it.
        std::function<void(const std::function<std::unique_ptr<RecentPromptStore>()> &)> nextRun;
        QStringList kept;
    } cases[] = {
        {"mended before the next start",
         [&](const auto &start) {
             mend();
             auto store = start();
             EXPECT_EQ(store->loadError(), std::nullopt);
             EXPECT_TRUE(log.summary().contains(
                 "history|default|history read at start: 20 saved prompts dropped, cleared before they could be read"))
                 << log.summary().join(u'\n').toStdString();
         },
         {}},
        {"mended while the next run makes a prompt",
         [&](const auto &start) {
             auto store = start();
             EXPECT_TRUE(store->loadError());
             EXPECT_TRUE(store->clearPending());
             store->add(QStringLiteral("next run"));
             EXPECT_EQ(pendingInTheSettings(), true);
             mend();
             store->retryRead();
             EXPECT_EQ(promptTexts(*store), QStringList{"next run"});
         },
         {"next run"}},
        {"still unreadable, but writable, at the next start",
         [&](const auto &start) {
             ASSERT_TRUE(QFile::remove(path));
             writeFile("[{");
             auto store = start();
             EXPECT_TRUE(store->loadError());
             store->add(QStringLiteral("next run"));
             EXPECT_TRUE(keptAside().isEmpty()) << "kept aside: it held only cleared prompts";
         },
         {"next run"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QFile::remove(settings);
        {
            QFile file(shared);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(RecentPromptFile::encode(savedPrompts(20)));
        }
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(shared, path));
        {
            // The store and its settings are destroyed at the end of this block, as on a quit; the
            // flag must already be on disk.
            UserDefaults defaults(settings);
            RecentPromptStore store(path, defaults);
            store.add(QStringLiteral("before the clear"));
            store.clear();
            ASSERT_TRUE(store.saveError());
        }
        ASSERT_EQ(pendingInTheSettings(), true) << "kept beside the settings";

        log.clear();
        std::unique_ptr<UserDefaults> defaults;
        // The start lambda fills the outer defaults pointer, so its saveError can be checked after
        // the case.
        c.nextRun([&] {
            defaults = std::make_unique<UserDefaults>(settings);
            return std::make_unique<RecentPromptStore>(path, *defaults);
        });
        // A store without settings reads the file as it was saved.
        EXPECT_EQ(promptTexts(RecentPromptStore(path)), c.kept) << "saved";
        EXPECT_EQ(pendingInTheSettings(), std::nullopt) << "forgotten once applied";
        EXPECT_EQ(defaults->saveError(), std::nullopt);

        // Forgotten, it drops nothing at the start after.
        UserDefaults later(settings);
        EXPECT_EQ(promptTexts(RecentPromptStore(path, later)), c.kept);
    }
}

// A clear deletes the copies kept aside of histories that could not be read, and a file that
// still cannot be read at the clear goes too rather than being kept aside; what else is in the
// folder stays.
TEST_F(RecentPromptStoreTest, AClearLeavesNoCopyOfTheClearedPrompts)
{
    const QString folder = QFileInfo(path).absolutePath();
    // These names must survive every clear: a backup beside the history, another file's set-aside
    // copy, and an unrelated file.
    const QStringList others = {"recent_prompts.json.bak", "other.json.unreadable-20260101T000000Z", "notes.txt"};
    for (const bool unreadableAtTheClear : {false, true}) {
        SCOPED_TRACE(unreadableAtTheClear ? "unreadable at the clear" : "read at start");
        QDir(folder).removeRecursively();
        for (const QString &name : QStringList{"recent_prompts.json.unreadable-20260101T000000Z",
                                               "recent_prompts.json.unreadable-20260101T000000Z-2"} + others) {
            // Every name is made by writing unreadable bytes to path and renaming, so path is free
            // again for the history below.
            writeFile("[{\"id\"");
            ASSERT_TRUE(QFile::rename(path, folder + QLatin1Char('/') + name));
        }
        // In one pass the history is readable, with 3 prompts; in the other, "[{" is still
        // unreadable when clear runs.
        writeFile(unreadableAtTheClear ? QByteArray("[{") : RecentPromptFile::encode(savedPrompts(3)));
        auto store = makeStore();
        ASSERT_EQ(store->loadError().has_value(), unreadableAtTheClear);
        store->clear();
        EXPECT_EQ(store->saveError(), std::nullopt);
        EXPECT_EQ(store->loadError(), std::nullopt);
        EXPECT_TRUE(keptAside().isEmpty()) << keptAside().join(u' ').toStdString();
        // Even an unreadable history is rewritten as the empty list by the clear.
        EXPECT_EQ(fileBytes(), QByteArray("[\n\n]"));
        QStringList left = QDir(folder).entryList(QDir::Files);
        left.removeOne(QStringLiteral("recent_prompts.json"));
        EXPECT_EQ(QSet<QString>(left.cbegin(), left.cend()), QSet<QString>(others.cbegin(), others.cend()));

        // A history unreadable again later is kept aside as ever: the clear is done.
        writeFile("[{");
        auto next = makeStore();
        next->add(QStringLiteral("new"));
        EXPECT_EQ(keptAside().size(), 1);
    }
}

TEST_F(RecentPromptStoreTest, AHistoryIsReadWithoutChangingItsModes)
{
    clock = clock.addMSecs(-clock.time().msec()); // as the file keeps it
    const QString folder = QFileInfo(path).absolutePath();
    const QList<RecentPrompt> twenty = savedPrompts(20);
    // The first case narrows the modes; the second keeps wider modes but mounts the folder
    // read-only.
    const struct
    {
        const char *name;
        int folderMode;
        int fileMode;
        bool readOnlyMount;
    } cases[] = {
        {"made read-only by the user", 0555, 0444, false},
        {"wider, on a read-only file system", 0755, 0644, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        writeFile(RecentPromptFile::encode(twenty));
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), mode_t(c.fileMode)), 0);
        ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), mode_t(c.folderMode)), 0);
        std::unique_ptr<RecentPromptStore> store;
        {
            // The mount lasts for this block only, so the folder is writable again for the add
            // after it.
            std::unique_ptr<ReadOnlyMount> mount;
            if (c.readOnlyMount) {
                mount = std::make_unique<ReadOnlyMount>(folder);
                // GTEST_SKIP ends the test here when mounting is not allowed.
                if (!mount->isMounted())
                    GTEST_SKIP() << "no right to mount a read-only folder here";
            }
            log.clear();
            store = makeStore();
            EXPECT_EQ(store->prompts(), twenty);
            EXPECT_EQ(store->loadError(), std::nullopt);
            EXPECT_TRUE(log.lines().isEmpty()) << log.summary().join(QLatin1Char('\n')).toStdString();
            // Loading must leave both modes exactly as they were set.
            EXPECT_EQ(mode(folder), c.folderMode);
            EXPECT_EQ(mode(path), c.fileMode);
            if (mount) {
                store->add(QStringLiteral("kept in memory"));
                ASSERT_TRUE(store->saveError());
                // The save error carries the system's own reason text for the read-only mount.
                EXPECT_TRUE(store->saveError()->contains(QStringLiteral("Read-only file system")));
            }
        }
        // Writable again (or always): the next save keeps everything, and makes the files private.
        store->add(QStringLiteral("new"));
        EXPECT_EQ(store->saveError(), std::nullopt);
        EXPECT_EQ(makeStore()->prompts(), store->prompts());
        // With the mount there are 22: twenty, plus "kept in memory", plus "new". Otherwise there
        // are 21.
        EXPECT_EQ(store->prompts().size(), c.readOnlyMount ? 22 : 21);
        // A successful save sets the folder back to 0700 and the file to 0600, even after 0555 and
        // 0444.
        EXPECT_EQ(mode(folder), 0700);
        EXPECT_EQ(mode(path), 0600);
    }
}

TEST_F(RecentPromptStoreTest, SaveFailureKeepsTheListInMemory)
{
    // The history folder's place is taken by a plain file, so no folder can be made there.
    writeFile({});
    // path now lies below the empty plain file written just before, so its folder can never be
    // created.
    path = path + QStringLiteral("/recent_prompts.json");
    auto store = makeStore();
    store->add(QStringLiteral("kept in memory"));
    EXPECT_EQ(promptTexts(*store), QStringList{"kept in memory"});
    // Read again before the save, in case the cause was mended meanwhile.
    EXPECT_EQ(log.summary(), (QStringList{"history|error|load refused: <private>", "history|error|load refused: <private>",
                                          "history|error|save failed: <private>"}));
    // The error names the folder together with the system's ENOTDIR text.
    EXPECT_EQ(store->saveError(), QStringLiteral("cannot use the folder %1: Not a directory").arg(QFileInfo(path).absolutePath()));
}

TEST_F(RecentPromptStoreTest, NothingIsReadOrWrittenThroughASymbolicLink)
{
    // A shared folder elsewhere, holding a history of its own.
    for (const bool linkedFolder : {false, true}) {
        SCOPED_TRACE(linkedFolder ? "linked folder" : "linked file");
        QTemporaryDir base;
        const QString shared = base.filePath(QStringLiteral("shared"));
        ASSERT_TRUE(QDir().mkpath(shared));
        // The shared folder is made readable by others so that its mode is distinct, and later
        // checked unchanged.
        ASSERT_TRUE(QFile::setPermissions(shared, QFile::permissions(shared) | QFile::ReadOther | QFile::ExeOther));
        const QByteArray elsewhere = RecentPromptFile::encode(
            {RecentPrompt{QUuid::createUuid(), QStringLiteral("theirs"), QStringLiteral("theirs"), clock}});
        {
            QFile file(shared + QStringLiteral("/recent_prompts.json"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(elsewhere);
        }
        const int sharedMode = mode(shared);
        path = base.filePath(QStringLiteral("data/Lumko/recent_prompts.json"));
        // In one pass the history folder itself is the link; in the other only the file is.
        if (linkedFolder) {
            ASSERT_TRUE(QDir().mkpath(base.filePath(QStringLiteral("data"))));
            ASSERT_TRUE(QFile::link(shared, QFileInfo(path).absolutePath()));
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
            ASSERT_TRUE(QFile::link(shared + QStringLiteral("/recent_prompts.json"), path));
        }
        log.clear();
        auto store = makeStore();
        EXPECT_TRUE(store->prompts().isEmpty()) << "read through the link";
        store->add(QStringLiteral("mine"));
        EXPECT_EQ(promptTexts(*store), QStringList{"mine"}) << "the list in memory goes on";
        EXPECT_EQ(log.summary(), (QStringList{"history|error|load refused: <private>", "history|error|load refused: <private>",
                                              "history|error|save failed: <private>"}));
        EXPECT_EQ(store->saveError(), QStringLiteral("a symbolic link, not followed: %1")
                                          .arg(linkedFolder ? QFileInfo(path).absolutePath() : path));
        QFile file(shared + QStringLiteral("/recent_prompts.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), elsewhere) << "written through the link";
        // Hidden entries are listed too, so no temporary or set-aside file may appear in the
        // shared folder.
        EXPECT_EQ(QDir(shared).entryList(QDir::Files | QDir::Hidden), QStringList{"recent_prompts.json"});
        EXPECT_EQ(mode(shared), sharedMode);
    }
}

TEST_F(RecentPromptStoreTest, AHistoryThatIsNoPlainFileIsRefusedWithoutWaiting)
{
    // A named pipe opened for reading or checked before a write would wait for a writer that
    // never comes; a folder can't be read as a file. Neither is read, written over or moved.
    const QString folder = QFileInfo(path).absolutePath();
    const struct
    {
        const char *name;
        std::function<bool()> make;
    } cases[] = {
        {"a named pipe", [&] { return mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a folder", [&] { return QDir().mkpath(path); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(c.make());
        log.clear();
        auto store = makeStore();
        EXPECT_TRUE(store->prompts().isEmpty());
        ASSERT_TRUE(store->loadError());
        EXPECT_TRUE(store->loadError()->contains(QStringLiteral("not a plain file"))) << store->loadError()->toStdString();
        // A retried read meets the same entry and must also return without waiting.
        store->retryRead();
        store->add(QStringLiteral("kept in memory"));
        EXPECT_EQ(promptTexts(*store), QStringList{"kept in memory"});
        ASSERT_TRUE(store->saveError());
        EXPECT_TRUE(store->saveError()->contains(QStringLiteral("not a plain file"))) << store->saveError()->toStdString();
        // The pipe or folder remains alone: nothing was written over it or moved beside it.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"recent_prompts.json"});
    }
}

TEST_F(RecentPromptStoreTest, WhatTakesTheFilesPlaceOnceCheckedIsNeitherFollowedNorWaitedOn)
{
    // Another program puts a link to its own history, or a named pipe, in the file's place just
    // after it was checked: the read goes on with the file that was checked.
    clock = clock.addMSecs(-clock.time().msec()); // as the file keeps it
    const QList<RecentPrompt> twenty = savedPrompts(20);
    QTemporaryDir elsewhere;
    const QString theirs = elsewhere.filePath(QStringLiteral("recent_prompts.json"));
    {
        QFile file(theirs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RecentPromptFile::encode({RecentPrompt{QUuid::createUuid(), QStringLiteral("theirs"), QStringLiteral("theirs"), clock}}));
    }
    for (const auto kind : {SwapAfterCheck::Kind::link, SwapAfterCheck::Kind::pipe}) {
        SCOPED_TRACE(kind == SwapAfterCheck::Kind::link ? "link" : "pipe");
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        writeFile(RecentPromptFile::encode(twenty));
        log.clear();
        SwapAfterCheck swap(kind, theirs);
        auto store = makeStore();
        // Two flags from the helper are checked: the swap took place during the load, and no
        // reader was left waiting on the pipe.
        EXPECT_TRUE(swap.swapped());
        EXPECT_FALSE(swap.releasedAWaitingReader()) << "waited on the pipe";
        // The store holds the twenty from the checked file, not the other program's "theirs".
        EXPECT_EQ(store->prompts(), twenty);
        EXPECT_EQ(store->loadError(), std::nullopt);
        EXPECT_TRUE(log.lines().isEmpty()) << log.summary().join(u'\n').toStdString();
    }
}

TEST_F(RecentPromptStoreTest, AReadOnlyDataFolderSaysTheSystemsReason)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The folder as this store leaves it, and as another program may have left it (wider).
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide folder" : "private folder");
        QDir(folder).removeRecursively();
        auto store = makeStore();
        store->add(QStringLiteral("saved before"));
        if (wide) {
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther));
        }
        const QByteArray before = fileBytes();
        ReadOnlyMount readOnly(folder);
        if (!readOnly.isMounted())
            GTEST_SKIP() << "no right to mount a read-only folder here";
        log.clear();
        {
            // While this object lives, private values appear in the log, so the summary carries
            // the real reason, equal to saveError.
            PrivateLogValuesShown shown;
            store->add(QStringLiteral("kept in memory"));
        }
        ASSERT_TRUE(store->saveError());
        EXPECT_TRUE(store->saveError()->contains(QStringLiteral("Read-only file system"))) << store->saveError()->toStdString();
        EXPECT_EQ(log.summary(), QStringList{QStringLiteral("history|error|save failed: ") + *store->saveError()})
            << "the log names the system's reason";
        EXPECT_EQ(promptTexts(*store), (QStringList{"kept in memory", "saved before"}));
        // The saved file keeps the bytes it had before the failed save.
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST_F(RecentPromptStoreTest, FailedWriteSaysWhyAndLeavesTheSavedFileAsItWas)
{
    // The system refuses to let a file grow, as a full disk does; each case fails at another step.
    struct Case
    {
        const char *name;
        rlim_t limit;
        qsizetype promptLength;
    };
    const Case cases[] = {
        {"no byte fits, small file", 0, 10},
        {"no byte fits, large file", 0, 100000},
        {"a part fits", 1000, 100000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        auto store = makeStore();
        store->add(QStringLiteral("saved before"));
        const QByteArray before = fileBytes();
        log.clear();
        {
            FileSizeLimit limit(c.limit);
            store->add(QString(c.promptLength, u'x'));
        }
        // "File too large" is the system's text for a write beyond the size limit.
        EXPECT_EQ(store->saveError(), QStringLiteral("File too large"));
        EXPECT_EQ(log.summary(), QStringList{"history|error|save failed: <private>"});
        EXPECT_EQ(store->prompts().size(), 2);
        EXPECT_EQ(fileBytes(), before);
        // No temporary file is left beside the history after the failure.
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{"recent_prompts.json"});
    }
}

TEST_F(RecentPromptStoreTest, DefaultFileLivesInTheDataFolderElseInTheTemporaryFolder)
{
    // The variable's earlier value is saved so it can be restored at the end; EXPECT failures do
    // not stop the test, so the restore always runs.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // Points the fallback temporary folder inside dir, so the fallback path is predictable.
    TemporaryFiles::setDirectoryForTesting(dir.filePath(QStringLiteral("tmp")));

    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    EXPECT_EQ(RecentPromptStore::defaultFilePath(), dir.filePath(QStringLiteral("data/Lumko/recent_prompts.json")));
    EXPECT_TRUE(log.lines().isEmpty());

    writeFile({});
    // The data folder would have to be made under a plain file. That fails, so the path falls back
    // to the temporary folder and one error is logged.
    qputenv("XDG_DATA_HOME", QFile::encodeName(path)); // a file where the data folder should be
    EXPECT_EQ(RecentPromptStore::defaultFilePath(), dir.filePath(QStringLiteral("tmp/recent_prompts.json")));
    EXPECT_EQ(log.summary(), QStringList{"history|error|applicationSupport unreachable: <private>"});

    TemporaryFiles::setDirectoryForTesting({});
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

TEST(RecentPromptTitleTest, TitlesComeFromTheFirstLineWithoutMarkers)
{
    const QString eighty(80, u'x');
    // A leading run of # and * markers is stripped together with the spaces around it. A marker
    // after such a space stays, and "###" with nothing after it leaves the prompt whole. The first
    // line ends at LF only, counted by grapheme, so CR LF is one unequal unit. Titles over 80
    // graphemes are cut, trailing spaces trimmed and "…" appended. The accented e (e plus U+0301)
    // counts as one, so 79 + 1 graphemes are kept though they take 81 UTF-16 units.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("hello"), QStringLiteral("hello")},
        {QStringLiteral("# Add a dark mode switch\nDetails"), QStringLiteral("Add a dark mode switch")},
        {QStringLiteral("**Goal:** ship it"), QStringLiteral("Goal:** ship it")},
        {QStringLiteral("#*# mixed"), QStringLiteral("mixed")},
        {QStringLiteral(" # # nested"), QStringLiteral("# nested")}, // a marker after a space stays
        {QStringLiteral("###\nSecond line"), QStringLiteral("###\nSecond line")},
        // CR LF is one character, so it does not end the first line.
        {QStringLiteral("one\r\ntwo\nthree"), QStringLiteral("one\r\ntwo")},
        {eighty, eighty},
        {eighty + QStringLiteral("yyy"), eighty + QStringLiteral("…")},
        {QString(79, u'x') + QStringLiteral("   tail end"), QString(79, u'x') + QStringLiteral("…")},
        {QString(79, u'x') + QStringLiteral("e\u0301z"), QString(79, u'x') + QStringLiteral("e\u0301…")},
    };
    for (const auto &[prompt, title] : cases)
        EXPECT_EQ(RecentPrompt::deriveTitle(prompt), title) << prompt.toStdString();
}
