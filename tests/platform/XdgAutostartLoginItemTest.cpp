#include "platform/linux/XdgAutostartLoginItem.h"
#include "support/FileSizeLimit.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Points XDG_CONFIG_HOME at a fresh folder for the test's lifetime.
struct XdgAutostartLoginItemTest : ::testing::Test
{
    QTemporaryDir config;
    QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    QString entry = config.filePath(QStringLiteral("autostart/lumko.desktop"));

    void SetUp() override { qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path())); }
    void TearDown() override
    {
        if (savedConfigHome.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfigHome);
    }
    void writeEntry(const QByteArray &contents)
    {
        QDir().mkpath(QFileInfo(entry).absolutePath());
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QByteArray readEntry()
    {
        QFile file(entry);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};
} // namespace

TEST_F(XdgAutostartLoginItemTest, RegisterWritesOurEntryAndUnregisterRemovesIt)
{
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/lumko"));
    EXPECT_EQ(XdgAutostartLoginItem::entryPath(), entry);
    EXPECT_FALSE(item.isEnabled());

    ASSERT_TRUE(item.registerApp().ok());
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(readEntry(), QByteArray("[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Name=Lumko\n"
                                      "Exec=\"/usr/bin/lumko\"\n"
                                      "Terminal=false\n"
                                      "X-GNOME-Autostart-enabled=true\n"));

    ASSERT_TRUE(item.unregisterApp().ok());
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_TRUE(item.unregisterApp().ok());
}

TEST_F(XdgAutostartLoginItemTest, AnEntryMarkedHiddenIsOff)
{
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/lumko"));
    const QList<std::pair<QByteArray, bool>> cases = {
        {"[Desktop Entry]\nExec=lumko\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=lumko\nHidden = true\n", false},
        {"[Desktop Entry]\nExec=lumko\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=lumko\n", true},
        {"# Hidden=true\n[Desktop Entry]\nExec=lumko\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const auto &[contents, enabled] : cases) {
        writeEntry(contents);
        EXPECT_EQ(item.isEnabled(), enabled) << contents.toStdString();
    }
    // Turning it on replaces a hidden entry with ours.
    writeEntry("[Desktop Entry]\nHidden=true\n");
    ASSERT_TRUE(item.registerApp().ok());
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(XdgAutostartLoginItemTest, ExecLineQuotesThePathByTheDesktopEntryRules)
{
    const QList<std::pair<QString, QByteArray>> cases = {
        {QStringLiteral("/opt/My Apps/lumko"), "Exec=\"/opt/My Apps/lumko\"\n"},
        {QStringLiteral("/opt/a$b`c\"d/lumko"), "Exec=\"/opt/a\\\\$b\\\\`c\\\\\"d/lumko\"\n"},
        {QStringLiteral("/opt/back\\slash/lumko"), "Exec=\"/opt/back\\\\\\\\slash/lumko\"\n"},
        {QStringLiteral("/opt/100%/lumko"), "Exec=\"/opt/100%%/lumko\"\n"},
    };
    for (const auto &[path, line] : cases) {
        const auto contents = XdgAutostartLoginItem::entryContents(path);
        ASSERT_TRUE(contents.ok());
        EXPECT_TRUE(contents->contains(line)) << contents->toStdString();
    }
    EXPECT_FALSE(XdgAutostartLoginItem::entryContents(QStringLiteral("/opt/new\nline")).ok());
}

TEST_F(XdgAutostartLoginItemTest, RegisterFailsWhenTheAutostartFolderCannotBeMade)
{
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/lumko"));
    EXPECT_FALSE(item.registerApp().ok());
    EXPECT_FALSE(item.isEnabled());
}

TEST(XdgAutostartLoginItemProgram, NamesTheInstalledProgramWhenRunningFromThere)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("opt/lumko-0.1/lumko"));
    const QString installed = dir.filePath(QStringLiteral("bin/lumko")); // a link to the real file
    const QString build = dir.filePath(QStringLiteral("build/src/lumko"));
    for (const QString &file : {real, build}) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir().mkpath(QFileInfo(installed).absolutePath());
    ASSERT_TRUE(QFile::link(real, installed));

    struct Case
    {
        const char *name;
        QString running;
        QString installed;
        QString expected;
    };
    const Case cases[] = {
        {"running the installed file (as the system resolved its links)", real, installed, installed},
        {"running it by its installed path", installed, installed, installed},
        {"running from the build tree", build, installed, build},
        {"nothing installed there", build, dir.filePath(QStringLiteral("missing/lumko")), build},
        {"no installed path known", real, QString(), real},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XdgAutostartLoginItem::programPath(c.running, c.installed), c.expected) << c.name;
}

TEST_F(XdgAutostartLoginItemTest, AnEntryThatCannotBeWrittenFailsWithTheReasonAndKeepsTheOldOne)
{
    const QByteArray before("[Desktop Entry]\nType=Application\nName=Lumko\nExec=lumko\nHidden=true\n");
    writeEntry(before);
    XdgAutostartLoginItem item(QStringLiteral("/usr/bin/lumko"));
    Result<void, Error> registered;
    {
        FileSizeLimit nothingFits(0); // as a full disk does
        registered = item.registerApp();
    }
    ASSERT_FALSE(registered.ok()) << "a write that failed was reported as done";
    EXPECT_EQ(registered.error().detail(), QStringLiteral("File too large"));
    EXPECT_EQ(readEntry(), before);
    EXPECT_FALSE(item.isEnabled());
}
