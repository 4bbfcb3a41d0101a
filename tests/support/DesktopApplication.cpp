/*
 * Drives the application's test build end to end on an X desktop. run() executes xdotool and xprop
 * as child processes and turns their output into window ids and frames, and the free helpers build
 * clicks, typing and window searches on it. DesktopApplicationTest starts the application with a
 * temporary home and finds its windows by polling through its pid. Its TearDown kills the
 * application, prints its output when the test failed, and removes the key left in the keyring.
 */
#include "support/DesktopApplication.h"

#include "app/KeychainStore.h"

#include "app/KeychainStore.h"
#include "common/UserDefaults.h"
#include "support/WaitForTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace DesktopApplication {
QString applicationPath()
{
    // Resolved from this test program's folder, one level up then into src, so the test program
    // must sit in a sibling folder of src.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/lumko_testbuild"));
}

std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that runs longer than ten seconds, crashes or exits non-zero yields nothing, so
    // callers treat no output and failure alike.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool click(const QPoint &at)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                           QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

// For example, at scale 2 a centre at (100, 50) in Qt coordinates becomes the pixel (200, 100)
// that xdotool is given.
bool clickOn(const QWidget &widget)
{
    // Qt's global positions are the display's pixels divided by the scale factor.
    return click((QPointF(widget.mapToGlobal(widget.rect().center())) * widget.devicePixelRatio()).toPoint());
}

bool clickInWindow(const QString &windowId, const QPoint &at)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(at.x()),
                                           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

std::optional<QString> windowNamed(const QString &title)
{
    // The title is anchored with ^ and $ because xdotool matches it as a regular expression, so a
    // longer title containing it does not match.
    const auto ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                     QStringLiteral("^") + title + QStringLiteral("$")});
    if (!ids || ids->trimmed().isEmpty())
        return std::nullopt;
    // With several matching windows, the first id xdotool prints is taken.
    return ids->split(QLatin1Char('\n'), Qt::SkipEmptyParts).first().trimmed();
}

bool waitUntilFramedAndActive(const QString &windowId, int timeoutMs)
{
    // Polled until the window is both the active one and framed; each poll runs up to two tools.
    return QTest::qWaitFor([&] {
        const auto active = run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
        if (!active || active->trimmed() != windowId)
            return false;
        // "_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 22, 1", or "not found" before the frame is made.
        const auto extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, QStringLiteral("_NET_FRAME_EXTENTS")});
        // The frame counts as made once xprop prints a value, that is once its output contains an
        // '='.
        return extents && extents->contains(QLatin1Char('='));
    }, timeoutMs);
}

bool type(const QString &text)
{
    // Characters are sent 30 ms apart.
    return run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}).has_value();
}

bool key(const QString &keyName) { return run(QStringLiteral("xdotool"), {QStringLiteral("key"), keyName}).has_value(); }

QList<QRect> visibleWindows(qint64 pid)
{
    QList<QRect> frames;
    const auto ids = run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    if (!ids) // no window at all is a failed search too
        return frames;
    for (const QString &id : ids->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const auto shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
        if (!shell)
            continue; // gone meanwhile
        // Reads lines such as X=10, Y=20, WIDTH=300 and HEIGHT=200; lines without exactly one '='
        // are skipped, and a missing key reads as 0.
        QHash<QString, int> values;
        for (const QString &line : shell->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto pair = line.split(QLatin1Char('='));
            if (pair.size() == 2)
                values.insert(pair[0], pair[1].toInt());
        }
        // Frames come in the order xdotool listed the ids.
        frames << QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                        values.value(QStringLiteral("HEIGHT")));
    }
    return frames;
}

QString describe(const QList<QRect> &frames)
{
    QStringList parts;
    for (const QRect &r : frames)
        parts << QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    return parts.join(QStringLiteral(", "));
}

void layOut(QWidget &widget)
{
    // show() still lays the widget out at its size hint without mapping a window, and
    // processEvents delivers the pending layout events so child positions are final.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(widget.sizeHint());
    widget.show();
    QCoreApplication::processEvents();
}

QRect rectOf(const QWidget &root, const QString &objectName)
{
    const auto *child = root.findChild<QWidget *>(objectName);
    // mapTo gives the child's origin in root's coordinates, however deep it is nested; with no
    // match the result is a null QRect.
    return child ? QRect(child->mapTo(&root, QPoint()), child->size()) : QRect();
}

QPoint centreOf(const QWidget &root, const QString &objectName)
{
    const QRect child = rectOf(root, objectName);
    // A child of zero size also counts as absent, since its rectangle is empty.
    return child.isEmpty() ? QPoint(-1, -1) : child.center();
}
} // namespace DesktopApplication

using namespace DesktopApplication;

void DesktopApplicationTest::SetUp()
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) << "run under scripts/headless-desktop";
    ASSERT_TRUE(QFileInfo::exists(applicationPath()))
        << "build the lumko_testbuild target first: " << applicationPath().toStdString();
    // Without the temporary home, every path the test builds from homePath would be invalid.
    ASSERT_TRUE(home.isValid());
}

void DesktopApplicationTest::TearDown()
{
    // Killed outright and waited for, so the process has ended and its remaining output can be
    // read below.
    if (app.state() != QProcess::NotRunning) {
        app.kill();
        app.waitForFinished(10000);
    }
    // Standard output and standard error are printed separately, only for a failing test; the
    // keyring key is removed afterwards either way, its result ignored.
    if (HasFailure()) {
        std::fprintf(stderr, "--- application output ---\n%s\n%s\n--- end ---\n", app.readAllStandardOutput().constData(),
                     app.readAllStandardError().constData());
    }
    (void)waitForTask(KeychainStore::forApiKey(keyring).remove());
}

QProcessEnvironment DesktopApplicationTest::environment(const QUrl &serviceBase) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Forces Qt's X11 backend so the application's windows are visible to xdotool and xprop.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("LUMKO_TEST_API_BASE_URL"), serviceBase.toString());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), homePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), homePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), homePath(QStringLiteral("cache")));
    return env;
}

QString DesktopApplicationTest::defaultsFilePath() const
{
    // Points this process's XDG_CONFIG_HOME at the test home for just this call, so UserDefaults
    // resolves the same path the launched application will, then puts the old value back.
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(homePath(QStringLiteral("config"))));
    const QString path = UserDefaults::standardFilePath();
    qputenv("XDG_CONFIG_HOME", saved);
    return path;
}

bool DesktopApplicationTest::launchUntilTrayIcon(const QUrl &serviceBase)
{
    app.setProcessEnvironment(environment(serviceBase));
    app.start(applicationPath(), {});
    if (!app.waitForStarted(10000)) {
        ADD_FAILURE() << app.errorString().toStdString();
        return false;
    }
    // A tray icon is taken to be a visible window at most 64 by 64 with x above 0, for example a
    // 22 by 22 frame at (1800, 0).
    return waitForWindow([](const QRect &r) { return r.width() <= 64 && r.height() <= 64 && r.x() > 0; }, "tray icon", 20000)
        .has_value();
}

std::optional<QRect> DesktopApplicationTest::waitForWindow(const std::function<bool(const QRect &)> &matches, const char *what,
                                                           int timeoutMs)
{
    std::optional<QRect> found;
    QList<QRect> seen;
    (void)QTest::qWaitFor([&] {
        // Returning true once the application is no longer running ends the wait early; found
        // stays empty, so the failure says the application ended.
        if (app.state() != QProcess::Running)
            return true;
        // seen keeps the last poll's frames, so the failure message lists the windows that were
        // visible then.
        seen = visibleWindows(app.processId());
        const auto it = std::find_if(seen.begin(), seen.end(), matches);
        if (it != seen.end())
            found = *it;
        return found.has_value();
    }, timeoutMs);
    if (!found)
        ADD_FAILURE() << "no " << what << " window; the application's windows: " << describe(seen).toStdString()
                      << (app.state() == QProcess::Running ? "" : " (the application ended)");
    return found;
}
