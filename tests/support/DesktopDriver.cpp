/*
 * Drives the application's test build from a test by running xdotool as a child process. run()
 * gives a tool's output or nothing, and the helpers build clicks, typing, window searches by title
 * or pid, and geometry parsing on it. layOut arranges a widget off screen.
 */
#include "support/DesktopDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QProcess>
#include <QWidget>

namespace DesktopDriver {

QString applicationPath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../src/lumko_testbuild"));
}

std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Each tool gets ten seconds; a timeout, crash or non-zero exit all yield nothing.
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

bool clickInWindow(const QString &windowId, const QPoint &at)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), windowId, QString::number(at.x()),
                                           QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

std::optional<QString> windowNamed(const QString &title)
{
    // Anchored at both ends because xdotool treats the title as a regular expression; when several
    // windows match, the first listed id is returned.
    const auto ids = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                     QStringLiteral("^") + title + QStringLiteral("$")});
    if (!ids || ids->trimmed().isEmpty())
        return std::nullopt;
    return ids->split(QLatin1Char('\n'), Qt::SkipEmptyParts).first().trimmed();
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
        QHash<QString, int> values;
        // Reads KEY=value lines, for example WIDTH=300; a key that is missing leaves 0 in the
        // rectangle.
        for (const QString &line : shell->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const auto pair = line.split(QLatin1Char('='));
            if (pair.size() == 2)
                values.insert(pair[0], pair[1].toInt());
        }
        frames << QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")), values.value(QStringLiteral("WIDTH")),
                        values.value(QStringLiteral("HEIGHT")));
    }
    return frames;
}

QString describe(const QList<QRect> &frames)
{
    QStringList parts;
    // For example, a 300 by 200 frame at (10, 20) becomes "300x200+10+20".
    for (const QRect &r : frames)
        parts << QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
    return parts.join(QStringLiteral(", "));
}

void layOut(QWidget &widget)
{
    // show() still lays the widget out at its size hint without putting it on the display, and
    // processEvents delivers the pending layout events so child positions are final.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(widget.sizeHint());
    widget.show();
    QCoreApplication::processEvents();
}
} // namespace DesktopDriver
