/*
 * Tests a settings store that keeps one JSON object in a file, using only its public calls. Values
 * must keep their JSON types across a restart, and typed reads of another type give none. A file
 * that cannot be parsed is copied aside byte for byte and replaced by the next save. A link,
 * folder or named pipe in the file's place is neither read nor written. A failed save is logged,
 * reported by saveError() and retried with the next change. Each test works in its own temporary
 * folder, so no state passes between tests.
 */
#include "common/UserDefaults.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/ReadOnlyMount.h"
#include "support/SwapAfterCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>

// A restart is modelled by destroying the first store at the end of the inner block and building a
// second one on the same path.
TEST(UserDefaultsTest, ValuesKeepTheirTypesAcrossARestart)
{
    QTemporaryDir dir;
    // The "sub" folder does not exist yet, so the save must create it.
    const QString path = dir.filePath(QStringLiteral("sub/settings.json"));
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("crashReporting.isEnabled"), false);
        defaults.setValue(QStringLiteral("qm.onboarding.currentStep"), 3);
        defaults.setValue(QStringLiteral("qm.microphone.deviceID"), QStringLiteral("alsa_input.usb"));
        // The text "true" stays a string and is not turned into a boolean on save or load.
        defaults.setValue(QStringLiteral("defaultOutputMode"), QStringLiteral("true"));
        defaults.sync();
    }
    UserDefaults reread(path);
    // typeId() checks that the value read back is a real bool, not a number or text that would
    // also convert to one.
    EXPECT_EQ(reread.value(QStringLiteral("crashReporting.isEnabled")).typeId(), QMetaType::Bool);
    EXPECT_EQ(reread.boolValue(QStringLiteral("crashReporting.isEnabled")), false);
    EXPECT_EQ(reread.integerValue(QStringLiteral("qm.onboarding.currentStep")), 3);
    EXPECT_EQ(reread.stringValue(QStringLiteral("qm.microphone.deviceID")), QStringLiteral("alsa_input.usb"));
    EXPECT_EQ(reread.stringValue(QStringLiteral("defaultOutputMode")), QStringLiteral("true"));
    EXPECT_FALSE(reread.contains(QStringLiteral("absent")));
    // An absent key gives none from a typed read, not a default such as 0.
    EXPECT_EQ(reread.integerValue(QStringLiteral("absent")), std::nullopt);
}

TEST(UserDefaultsTest, TypedReadsOfTheWrongTypeAreNone)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("settings.json")));
    defaults.setValue(QStringLiteral("flag"), true);
    defaults.setValue(QStringLiteral("text"), QStringLiteral("7"));
    defaults.setValue(QStringLiteral("fraction"), 2.5);
    // A boolean read as an integer gives 1, so the integer read accepts booleans. The text "7" and
    // the fraction 2.5 give none rather than being parsed or rounded.
    EXPECT_EQ(defaults.integerValue(QStringLiteral("flag")), 1);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("fraction")), std::nullopt);
    // The string read does not turn true into text.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("flag")), std::nullopt);
    // remove() drops the key entirely, so contains() then answers false.
    defaults.remove(QStringLiteral("flag"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("flag")));
}

TEST(UserDefaultsTest, HandEditedValuesConvertToABooleanOnlyWhenTheyMeanOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The raw bytes are written past the store, as a hand edit would be. They hold numbers, texts,
    // null and nested values.
    file.write(R"({"bool": false, "zero": 0, "one": 1, "zeroPointZero": 0.0, "two": 2, "half": 0.5, "minus": -1,
                   "textTrue": "true", "textFalse": "false", "textOne": "1", "textZero": "0",
                   "textYes": "yes", "textCaps": "False", "textSpaced": " true", "empty": "",
                   "null": null, "list": [false], "object": {"a": 0}})");
    file.close();
    UserDefaults defaults(path);
    const struct
    {
        const char *key;
        std::optional<bool> value;
    } cases[] = {
        {"bool", false},         {"zero", false},        {"one", true},          {"zeroPointZero", false},
        {"two", std::nullopt},   {"half", std::nullopt}, {"minus", std::nullopt},
        {"textTrue", true},      {"textFalse", false},   {"textOne", true},      {"textZero", false},
        {"textYes", std::nullopt}, {"textCaps", std::nullopt}, {"textSpaced", std::nullopt},
        {"empty", std::nullopt}, {"null", std::nullopt}, {"list", std::nullopt}, {"object", std::nullopt},
        {"absent", std::nullopt},
    };
    // Only false, 0, 0.0, 1 and the exact lower-case texts "true", "false", "1" and "0" are
    // expected to convert. 2, 0.5, -1, other spellings, a leading space, the empty text, null,
    // lists, objects and absent keys all give none.
    for (const auto &c : cases) {
        // SCOPED_TRACE adds the key to any failure reported from this pass of the loop.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolValue(QString::fromLatin1(c.key)), c.value);
    }
}

TEST(UserDefaultsTest, TheFileAndItsFolderAreThisUsersOnly)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("config/Lumko"));
    const QString path = folder + QStringLiteral("/settings.json");
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("crashReporting.isEnabled"), false);
        defaults.sync();
    }
    // Qt reports the User bits beside the Owner bits when the entry belongs to the running user.
    // So these sets mean a mode of 0700 on the new folder and 0600 on the file, with no group or
    // other bits.
    EXPECT_EQ(QFileInfo(folder).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(QFileInfo(path).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // Left wide by an older version: read as it is (a read changes no mode), narrowed by the next save.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup | QFile::ExeGroup));
    // Building the store only reads, so the widened modes must still be there afterwards.
    UserDefaults again(path);
    EXPECT_EQ(again.boolValue(QStringLiteral("crashReporting.isEnabled")), false);
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::ReadOther);
    EXPECT_TRUE(QFileInfo(folder).permissions() & QFile::ExeGroup);
    // This change saves the file, and that save narrows the modes of both the file and its folder
    // again.
    again.setValue(QStringLiteral("qm.onboarding.currentStep"), 2);
    again.sync();
    EXPECT_FALSE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther));
    EXPECT_FALSE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ExeGroup));
    EXPECT_EQ(again.integerValue(QStringLiteral("qm.onboarding.currentStep")), 2);
}

// The file holds a JSON object that never closes. The store starts with no keys rather than
// failing.
TEST(UserDefaultsTest, AnUnreadableFileStartsEmptyWithoutCrashing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    UserDefaults defaults(path);
    EXPECT_FALSE(defaults.contains(QStringLiteral("anything")));
}

namespace {
// Gives an empty array when the file cannot be opened, so a missing file compares equal to empty
// contents.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the bytes raw; the ASSERTs check the open and that every byte went out.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// True if any captured line is at error level, in the "defaults" category, and contains the text.
// Lines of other categories and levels are ignored.
bool loggedError(const LogCapture &log, const char *text)
{
    for (const LogCapture::Line &line : log.lines()) {
        if (line.level == LogLevel::error && line.category == QLatin1String("defaults")
            && line.text.contains(QLatin1String(text)))
            return true;
    }
    return false;
}
} // namespace

TEST(UserDefaultsTest, AnUnreadableFileIsKeptAsideAndNeverWrittenOver)
{
    // The settings text lacks its closing brace, so each case below ends it in its own broken way.
    // The last case nests 100000 arrays inside the object and must be refused like the others.
    const QByteArray settings = R"({"qm.shortcut.toggleRecording": "Ctrl+Alt+K", "crashReporting.isEnabled": false)";
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"trailing comma", settings + ",}"},
        {"truncated", settings.left(40)},
        {"top-level array", "[" + settings + "}]"},
        {"invalid UTF-8", R"({"qm.microphone.deviceID": "mic-)" + QByteArray("\xff\xfe") + "\"}"},
        {"trailing NUL", settings + "}" + QByteArray(1, '\0')},
        {"deep nesting", "{\"a\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the count of kept copies below starts from none.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        writeFile(path, c.bytes);
        LogCapture log;
        {
            UserDefaults defaults(path);
            // On failure the captured log is printed, to show what was said instead.
            EXPECT_TRUE(loggedError(log, "settings file unreadable")) << log.summary().join(u'\n').toStdString();
            EXPECT_FALSE(defaults.contains(QStringLiteral("qm.shortcut.toggleRecording")));
            EXPECT_FALSE(defaults.contains(QStringLiteral("crashReporting.isEnabled")));
            // "a" is the key of the deep-nesting case.
            EXPECT_FALSE(defaults.contains(QStringLiteral("a")));
            // This save must not write over the broken file. It is moved aside first, and a new
            // file is written in its place.
            defaults.setValue(QStringLiteral("qm.onboarding.currentStep"), 1);
            defaults.sync();
        }
        // The kept copy is named after the file plus ".unreadable-" and a suffix the store picks.
        // The wildcard matches any suffix, and exactly one copy must exist.
        const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << QDir(dir.path()).entryList(QDir::Files).join(u' ').toStdString();
        EXPECT_EQ(contentsOf(dir.filePath(kept.first())), c.bytes) << "kept byte for byte";
        // A fresh store finds the value saved after the move, so the new file at the path is well
        // formed.
        EXPECT_EQ(UserDefaults(path).integerValue(QStringLiteral("qm.onboarding.currentStep")), 1);
        // The next start reads the new file and leaves the kept one alone.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files), kept);
        EXPECT_EQ(contentsOf(dir.filePath(kept.first())), c.bytes);
    }
}

// What the windows tell the user: why the file was not read at start, and where it was kept
// aside when it was; nothing when there was nothing to read or it was read.
TEST(UserDefaultsTest, WhyTheFileWasNotReadAtStartIsKeptToBeSaid)
{
    // Only content that fails to parse, such as broken JSON or a top-level array, is moved aside.
    // A folder or a link at the path gets a reason naming the path but stays where it is. No file,
    // an empty file or a good file give no problem at all.
    const struct
    {
        const char *name;
        std::function<void(const QString &path)> make;
        QString reason; // "%1": the file's path; empty: read
        bool keptAside;
    } cases[] = {
        {"no file", [](const QString &) {}, {}, false},
        {"a file", [](const QString &path) { writeFile(path, R"({"qm.onboarding.currentStep": 2})"); }, {}, false},
        {"an empty file", [](const QString &path) { writeFile(path, ""); }, {}, false},
        {"broken JSON", [](const QString &path) { writeFile(path, "{ not json"); }, "malformed JSON at offset 3: unterminated object", true},
        {"an array", [](const QString &path) { writeFile(path, "[]"); }, "the top level is not an object", true},
        {"a folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }, "not a plain file: %1", false},
        {"a link",
         [](const QString &path) {
             writeFile(path + QStringLiteral(".elsewhere"), "{}");
             ASSERT_TRUE(QFile::link(path + QStringLiteral(".elsewhere"), path));
         },
         "a symbolic link, not followed: %1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        c.make(path);
        const UserDefaults defaults(path);
        // An empty reason marks a case read without a problem, so readProblem() must be none.
        if (c.reason.isEmpty()) {
            EXPECT_EQ(defaults.readProblem(), std::nullopt);
            continue;
        }
        ASSERT_TRUE(defaults.readProblem());
        // "%1" in a reason is filled in with the path by arg(). For example, the folder case
        // expects "not a plain file: " followed by the temporary path.
        EXPECT_EQ(defaults.readProblem()->reason, c.reason.contains(QLatin1String("%1")) ? c.reason.arg(path) : c.reason);
        const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), c.keptAside ? 1 : 0);
        // keptAs holds the full path of the copy, so it is compared with the folder joined to the
        // one name found.
        EXPECT_EQ(defaults.readProblem()->keptAs, c.keptAside ? std::optional<QString>(dir.filePath(kept.first())) : std::nullopt);
    }

    // Not even kept aside (the folder is read-only): said without a place, and a save says why it fails.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    writeFile(path, "{ not json");
    ReadOnlyMount readOnly(dir.path());
    // When the read-only mount cannot be made here, the rest of the test is skipped.
    if (!readOnly.isMounted())
        GTEST_SKIP() << "no right to mount a read-only folder here";
    UserDefaults defaults(path);
    ASSERT_TRUE(defaults.readProblem());
    EXPECT_EQ(defaults.readProblem()->reason, QStringLiteral("malformed JSON at offset 3: unterminated object"));
    // The move aside cannot happen in a read-only folder. So keptAs is none, the reason is still
    // given, and the file keeps its bytes.
    EXPECT_EQ(defaults.readProblem()->keptAs, std::nullopt);
    EXPECT_EQ(contentsOf(path), QByteArray("{ not json"));
}

TEST(UserDefaultsTest, NothingIsReadOrWrittenThroughASymbolicLink)
{
    const QByteArray elsewhere = R"({"crashReporting.isEnabled": false})";
    // Runs twice: once with the file itself a link to a file outside, once with the whole folder a
    // link to the outside folder.
    for (const bool linkedFolder : {false, true}) {
        SCOPED_TRACE(linkedFolder ? "linked folder" : "linked file");
        QTemporaryDir dir;
        const QString outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(outside));
        writeFile(outside + QStringLiteral("/settings.json"), elsewhere);
        const QString folder = dir.filePath(QStringLiteral("config/Lumko"));
        if (linkedFolder) {
            ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("config"))));
            ASSERT_TRUE(QFile::link(outside, folder));
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(QFile::link(outside + QStringLiteral("/settings.json"), folder + QStringLiteral("/settings.json")));
        }
        LogCapture log;
        UserDefaults defaults(folder + QStringLiteral("/settings.json"));
        // The store refuses a linked file or folder with a logged error and reads nothing through
        // it.
        EXPECT_TRUE(loggedError(log, "settings file not private")) << log.summary().join(u'\n').toStdString();
        EXPECT_FALSE(defaults.contains(QStringLiteral("crashReporting.isEnabled"))) << "read through the link";
        // Changes hold for this run, in memory only.
        defaults.setValue(QStringLiteral("qm.microphone.deviceID"), QStringLiteral("mic"));
        // The value set is held in memory only, and sync() must not write it through the link.
        defaults.sync();
        EXPECT_EQ(defaults.stringValue(QStringLiteral("qm.microphone.deviceID")), QStringLiteral("mic"));
        EXPECT_EQ(contentsOf(outside + QStringLiteral("/settings.json")), elsewhere) << "written through the link";
        // QDir::Hidden also lists dot files, so a temporary file left outside by a save would show
        // here.
        EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.json")});
    }
}

TEST(UserDefaultsTest, ASettingsFileThatIsANamedPipeIsRefusedWithoutWaiting)
{
    // Opened to be read, or checked before a write, a named pipe would wait for a writer forever.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    // The pipe has no writer, so a plain open of it for reading would block.
    ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    LogCapture log;
    // Construction must return at once; opening the pipe to read would hang the test here.
    UserDefaults defaults(path);
    EXPECT_TRUE(loggedError(log, "settings file not private")) << log.summary().join(u'\n').toStdString();
    defaults.setValue(QStringLiteral("qm.microphone.deviceID"), QStringLiteral("mic"));
    defaults.sync();
    EXPECT_EQ(defaults.stringValue(QStringLiteral("qm.microphone.deviceID")), QStringLiteral("mic"));
    ASSERT_TRUE(defaults.saveError());
    // The save is refused with a reason saying the path is not a plain file, while the value stays
    // in memory.
    EXPECT_TRUE(defaults.saveError()->contains(QStringLiteral("not a plain file"))) << defaults.saveError()->toStdString();
    // QDir::System is needed to list the pipe itself. The list must hold only it, so no temporary
    // file or kept copy was left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{"settings.json"});
}

TEST(UserDefaultsTest, WhatTakesTheFilesPlaceOnceCheckedIsNeitherFollowedNorWaitedOn)
{
    // Another program puts a link or a named pipe in the file's place just after it was checked,
    // at the start or at a save: the read goes on with the file that was checked.
    const QByteArray theirs = R"({"crashReporting.isEnabled": false})";
    // Four runs: a link or a pipe replaces the file, either while the store is built or during the
    // save that setValue() makes.
    for (const bool atASave : {false, true}) {
        for (const auto kind : {SwapAfterCheck::Kind::link, SwapAfterCheck::Kind::pipe}) {
            SCOPED_TRACE(std::string(atASave ? "at a save, " : "at the start, ") + (kind == SwapAfterCheck::Kind::link ? "link" : "pipe"));
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("settings.json"));
            const QString target = dir.filePath(QStringLiteral("theirs.json"));
            writeFile(target, theirs);
            writeFile(path, R"({"qm.microphone.deviceID": "mic"})");
            // std::optional lets the store be built either before the swap, for the save case, or
            // inside it, for the start case.
            std::optional<UserDefaults> defaults;
            if (atASave)
                defaults.emplace(path);
            {
                SwapAfterCheck swap(kind, target);
                if (atASave)
                    defaults->setValue(QStringLiteral("qm.onboarding.currentStep"), 2);
                else
                    defaults.emplace(path);
                // The swap must really have happened, so the checks below ran against a replaced
                // file.
                EXPECT_TRUE(swap.swapped());
                EXPECT_FALSE(swap.releasedAWaitingReader()) << "waited on the pipe";
            }
            // The values come from the file as it was checked. The original mic value stays, and
            // the key in theirs.json is never read.
            EXPECT_EQ(defaults->stringValue(QStringLiteral("qm.microphone.deviceID")), QStringLiteral("mic"));
            EXPECT_FALSE(defaults->contains(QStringLiteral("crashReporting.isEnabled"))) << "read through the link";
            // Only the runs that saved during the swap set this value; the start-only runs set
            // none.
            EXPECT_EQ(defaults->integerValue(QStringLiteral("qm.onboarding.currentStep")), atASave ? std::optional<qint64>(2) : std::nullopt);
        }
    }
}

TEST(UserDefaultsTest, AFileSpoiledWhileRunningIsKeptAsideBeforeTheNextSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    UserDefaults defaults(path);
    defaults.setValue(QStringLiteral("qm.microphone.deviceID"), QStringLiteral("mic"));
    // sync() writes a good file first. Then the file is overwritten from outside the store with
    // JSON holding a double comma.
    defaults.sync();
    const QByteArray edited = R"({"crashReporting.isEnabled": false,, "qm.microphone.deviceID": "other"})";
    writeFile(path, edited);

    LogCapture log;
    // This save rereads the file, finds it broken, logs it and moves it aside before writing.
    defaults.setValue(QStringLiteral("qm.onboarding.currentStep"), 2);
    defaults.sync();
    EXPECT_TRUE(loggedError(log, "settings file unreadable")) << log.summary().join(u'\n').toStdString();
    const QStringList kept = QDir(dir.path()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(contentsOf(dir.filePath(kept.first())), edited);
    // The new file at the path holds the value set after the spoiling.
    EXPECT_EQ(UserDefaults(path).integerValue(QStringLiteral("qm.onboarding.currentStep")), 2);
}

TEST(UserDefaultsTest, AFailedSaveIsLoggedAndSaidAndTheChangeGoesWithTheNextSave)
{
    // Each fault makes a save fail at once; the reason is the system's own.
    const struct
    {
        const char *name;
        // The function returns shared_ptr<void>, so faults of different types fit one field. The
        // fault lasts while the pointer lives.
        std::function<std::shared_ptr<void>(const QString &folder)> fault; // none: not possible here
        QString reason;
    } cases[] = {
        {"no room for the file", [](const QString &) { return std::make_shared<FileSizeLimit>(0); }, QStringLiteral("File too large")},
        {"read-only folder",
         [](const QString &folder) -> std::shared_ptr<void> {
             auto mount = std::make_shared<ReadOnlyMount>(folder);
             // A mount that could not be made gives nullptr, which makes the test skip below.
             return mount->isMounted() ? mount : nullptr;
         },
         QStringLiteral("Read-only file system")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("config/Lumko"));
        const QString path = folder + QStringLiteral("/settings.json");
        UserDefaults defaults(path);
        // This first change saves at once, creating the folder and the file before any fault is
        // set up. "saved" then holds those good bytes.
        defaults.setValue(QStringLiteral("defaultOutputMode"), QStringLiteral("instruct"));
        const QByteArray saved = contentsOf(path);
        // Counts saveErrorChanged emissions: one when the error appears and one when it clears.
        QSignalSpy saidChanged(&defaults, &UserDefaults::saveErrorChanged);
        LogCapture log;
        {
            // The fault lives until the end of this block, so only the one setValue() inside it
            // meets the fault.
            const auto fault = c.fault(folder);
            if (!fault)
                GTEST_SKIP() << c.name << ": no right to mount here";
            defaults.setValue(QStringLiteral("defaultOutputMode"), QStringLiteral("explain"));
        }
        // Exactly one log line is written, at error level in the "defaults" category, with the
        // system's reason shown as "<private>" instead of its text.
        EXPECT_EQ(log.summary(), QStringList{"defaults|error|save failed: <private>"});
        ASSERT_TRUE(defaults.saveError());
        // saveError() carries the system's own reason text, such as "File too large" under the
        // zero size limit.
        EXPECT_TRUE(defaults.saveError()->contains(c.reason)) << defaults.saveError()->toStdString();
        EXPECT_EQ(saidChanged.size(), 1);
        EXPECT_EQ(defaults.stringValue(QStringLiteral("defaultOutputMode")), QStringLiteral("explain")) << "kept in memory";
        // The failed save leaves the earlier file untouched and adds no temporary file beside it.
        EXPECT_EQ(contentsOf(path), saved);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.json"});

        // With the fault lifted, this change saves and carries the earlier "explain" with it,
        // which clears the error.
        defaults.setValue(QStringLiteral("qm.microphone.deviceID"), QStringLiteral("mic"));
        EXPECT_EQ(defaults.saveError(), std::nullopt);
        EXPECT_EQ(saidChanged.size(), 2);
        UserDefaults reread(path);
        EXPECT_EQ(reread.stringValue(QStringLiteral("defaultOutputMode")), QStringLiteral("explain")) << "saved with the next change";
        EXPECT_EQ(reread.stringValue(QStringLiteral("qm.microphone.deviceID")), QStringLiteral("mic"));
    }
}

TEST(UserDefaultsTest, ASaveKeepsWhatWasChangedInTheFileMeanwhile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    UserDefaults defaults(path);
    // setValue() saves the mic value. Then a write from outside the store adds a key the store
    // never set.
    defaults.setValue(QStringLiteral("qm.microphone.deviceID"), QStringLiteral("mic"));
    writeFile(path, R"({"qm.microphone.deviceID": "mic", "unknown.key": [1, 2]})");
    // The save for this removal merges with the file as it now stands: the removed key goes, and
    // the outside key stays.
    defaults.remove(QStringLiteral("qm.microphone.deviceID"));
    UserDefaults reread(path);
    EXPECT_FALSE(reread.contains(QStringLiteral("qm.microphone.deviceID")));
    // The unknown key comes back as a list of its numbers, just as it was loaded from the JSON.
    EXPECT_EQ(reread.value(QStringLiteral("unknown.key")), QVariant(QVariantList{1, 2}));
}
