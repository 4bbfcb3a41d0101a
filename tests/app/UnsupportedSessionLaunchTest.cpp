#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString applicationPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/lumko"));
}

// A session Lumko cannot record still lets it start and stay up (the tray, the history, the
// settings all work); only recording refuses.
TEST(UnsupportedSessionLaunch, LumkoStartsAndStaysUpWhereItCannotRecord)
{
    ASSERT_TRUE(QFileInfo::exists(applicationPath())) << "build the lumko target first: " << applicationPath().toStdString();
    struct Case
    {
        const char *what;
        QStringList set;    // NAME=value
        QStringList unset;
    };
    const Case cases[] = {
        {"Wayland with XWayland", {QStringLiteral("XDG_SESSION_TYPE=wayland"), QStringLiteral("QT_QPA_PLATFORM=offscreen")}, {}},
        {"no display at all", {}, {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("QT_QPA_PLATFORM")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        QDir().mkpath(home.filePath(QStringLiteral("run")));
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const QString &pair : c.set)
            env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        for (const QString &name : c.unset)
            env.remove(name);
        if (!c.set.isEmpty() && !env.contains(QStringLiteral("DISPLAY")))
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0")); // XWayland's, never opened

        QProcess app;
        app.setProcessEnvironment(env);
        app.start(applicationPath(), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        // Launching is over once the setup-window request has been logged (always, in a fresh
        // home); then it must still be running.
        QByteArray errors;
        const bool launched = QTest::qWaitFor(
            [&] {
                errors += app.readAllStandardError();
                return errors.contains("setup window requested") || app.state() != QProcess::Running;
            },
            20000);
        if (!launched || !errors.contains("setup window requested"))
            QTest::qWait(3000); // the log went to the journal: give the launch time instead
        EXPECT_EQ(app.state(), QProcess::Running) << errors.constData();
        if (errors.contains("setup window requested")) {
            EXPECT_EQ(errors.count("recording is off"), 1) << errors.constData();
        }
        app.kill();
        app.waitForFinished(10000);
    }
}

} // namespace
