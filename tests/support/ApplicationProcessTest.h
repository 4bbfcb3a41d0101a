#pragma once

#include "app/KeychainStore.h"
#include "common/UserDefaults.h"
#include "support/DesktopDriver.h"
#include "support/WaitForTask.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

// A test that starts the application's test build on the headless desktop, with its own home and
// XDG folders, aimed at a loopback service; the display, session bus (keyring) and sound server
// are the desktop's. The stored API key is removed afterwards.
class ApplicationProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
        ASSERT_TRUE(QFileInfo::exists(DesktopDriver::applicationPath()))
            << "build the lumko_testbuild target first: " << DesktopDriver::applicationPath().toStdString();
        ASSERT_TRUE(home.isValid());
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(10000);
        }
        if (HasFailure()) {
            std::fprintf(stderr, "--- application output ---\n%s\n%s\n--- end ---\n", app.readAllStandardOutput().constData(),
                         app.readAllStandardError().constData());
        }
        (void)waitForTask(KeychainStore::standard().remove());
    }

    QString homePath(const QString &relative) const { return home.filePath(relative); }

    // The application's own folders in this test's home; display, D-Bus session (keyring), sound
    // server and runtime folder (instance lock) are the desktop's.
    QProcessEnvironment environment(const QUrl &serviceBase) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LUMKO_TEST_API_BASE_URL"), serviceBase.toString());
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), homePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), homePath(QStringLiteral("cache")));
        return env;
    }

    // The settings file the application reads, resolved the way it resolves it.
    QString defaultsFilePath() const
    {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(homePath(QStringLiteral("config"))));
        const QString path = UserDefaults::standardFilePath();
        qputenv("XDG_CONFIG_HOME", saved);
        return path;
    }

    // The frame of a visible window of the application that satisfies `matches`, waited for.
    std::optional<QRect> waitForWindow(const std::function<bool(const QRect &)> &matches, const char *what, int timeoutMs = 10000)
    {
        std::optional<QRect> found;
        QList<QRect> seen;
        (void)QTest::qWaitFor([&] {
            if (app.state() != QProcess::Running)
                return true;
            seen = DesktopDriver::visibleWindows(app.processId());
            const auto it = std::find_if(seen.begin(), seen.end(), matches);
            if (it != seen.end())
                found = *it;
            return found.has_value();
        }, timeoutMs);
        if (!found)
            ADD_FAILURE() << "no " << what << " window; the application's windows: " << DesktopDriver::describe(seen).toStdString()
                          << (app.state() == QProcess::Running ? "" : " (the application ended)");
        return found;
    }

    QTemporaryDir home;
    QProcess app;
};


