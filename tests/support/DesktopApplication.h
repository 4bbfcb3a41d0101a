#pragma once

#include "platform/linux/SecretServiceStore.h"

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

class QWidget;

// The real application (its test build) as the end-to-end tests drive it on the headless desktop:
// started with a home of its own, its windows found by its pid, clicks and keys sent with xdotool.
namespace DesktopApplication {
// The test build of the application next to the test programs in the build tree.
QString applicationPath();
// Standard output of a tool, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments);
// A left click at a root position.
bool click(const QPoint &at);
// A left click in the middle of a shown widget of this process, at any scale factor.
bool clickOn(const QWidget &widget);
// A click at `at` inside the window (client coordinates, whatever the window manager's frame).
bool clickInWindow(const QString &windowId, const QPoint &at);
// The id of the visible window with this title, waited for a little.
std::optional<QString> windowNamed(const QString &title);
// Whether the window manager has framed the window (its frame extents are set) and given it the
// keyboard, waited for up to `timeoutMs`.
bool waitUntilFramedAndActive(const QString &windowId, int timeoutMs = 10000);
// Types text into the window that has the keyboard focus.
bool type(const QString &text);
bool key(const QString &keyName);
// The frames (root coordinates) of the process's mapped windows.
QList<QRect> visibleWindows(qint64 pid);
QString describe(const QList<QRect> &frames);
// Lays a widget out without putting it on the display.
void layOut(QWidget &widget);
// Where `root`'s child named `objectName` sits, in `root`'s coordinates; empty when absent.
QRect rectOf(const QWidget &root, const QString &objectName);
// The centre of `root`'s child named `objectName`, in `root`'s coordinates; (-1, -1) when absent.
QPoint centreOf(const QWidget &root, const QString &objectName);
} // namespace DesktopApplication

// A test that starts the application in a fresh home: its own config, data and cache folders;
// display, D-Bus session (keyring), sound server and runtime folder are the desktop's. The key it
// leaves in the keyring is removed afterwards; its output is shown when the test failed.
class DesktopApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString homePath(const QString &relative) const { return home.filePath(relative); }
    QProcessEnvironment environment(const QUrl &serviceBase) const;
    // The settings file the application reads, resolved the way it resolves it.
    QString defaultsFilePath() const;
    // Starts the application aimed at `serviceBase` and waits until its tray icon shows (the launch
    // sweep has run by then); false, with the reason added as a failure, when it does not come up.
    bool launchUntilTrayIcon(const QUrl &serviceBase);
    // The frame of a visible window of the application that satisfies `matches`, waited for.
    std::optional<QRect> waitForWindow(const std::function<bool(const QRect &)> &matches, const char *what,
                                       int timeoutMs = 10000);

    QTemporaryDir home;
    QProcess app;
    SecretServiceStore keyring;
};
