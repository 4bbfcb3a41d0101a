#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Driving the application's test build on the headless desktop from a test: tools run as child
// processes (xdotool), windows found by the application's pid.
namespace DesktopDriver {
// The test build of the application next to the test programs in the build tree.
QString applicationPath();
// Standard output of a tool, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments);
bool click(const QPoint &at);
// A click at `at` inside the window (client coordinates, whatever the window manager's frame).
bool clickInWindow(const QString &windowId, const QPoint &at);
// The id of the visible window with this title, waited for a little.
std::optional<QString> windowNamed(const QString &title);
// Types text into the window that has the keyboard focus.
bool type(const QString &text);
bool key(const QString &keyName);
// The frames (root coordinates) of the process's mapped windows.
QList<QRect> visibleWindows(qint64 pid);
QString describe(const QList<QRect> &frames);
// Lays a widget out without putting it on the display (positions of its controls).
void layOut(QWidget &widget);
} // namespace DesktopDriver
