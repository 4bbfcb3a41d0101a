/*
 * Manages login start as an XDG autostart desktop file. The constructor settles which executable
 * the entry names, entryContents turns that path into the file's text, registerApp writes the text
 * atomically after making the folder, and unregisterApp deletes the file. isEnabled reads the file
 * back and looks only at the [Desktop Entry] group for Hidden=true. entryPath is worked out again
 * at each call, so the methods always agree on the file they use.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "common/AtomicFile.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace {
// Quotes one Exec argument as the Desktop Entry rules ask: inside double quotes, `"`, `` ` ``,
// `$` and `\` are escaped; then, as for every string value, each backslash is doubled; and a
// literal "%" is written "%%" so it is not read as a field code.
QString execArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // This must come after the loop, so the escapes it added are doubled as well. For example,
    // a"b%c becomes "a\"b%c" in the loop, then "a\\"b%%c" in the written file.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

// Whether the [Desktop Entry] group sets Hidden=true.
bool isHidden(const QByteArray &contents)
{
    bool inMainGroup = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            // Any other group header ends the main group, so a Hidden key under a [Desktop Action
            // ...] group is ignored.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // equals > 0 skips lines that start with '='. The first Hidden key in the main group
        // decides, and any value but exactly "true" (such as "True" or "1") counts as shown.
        // Trimming also drops the CR of CRLF lines.
        if (inMainGroup && equals > 0 && line.left(equals).trimmed() == "Hidden")
            return line.mid(equals + 1).trimmed() == "true";
    }
    // No Hidden key, or no main group at all, means the entry is shown.
    return false;
}
} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(QString executablePath)
    : m_executablePath(executablePath.isEmpty()
                           ? programPath(QCoreApplication::applicationFilePath(), QString::fromUtf8(BuildInfo::installedProgram))
                           : std::move(executablePath))
{
}

QString XdgAutostartLoginItem::programPath(const QString &running, const QString &installed)
{
    if (installed.isEmpty())
        return running;
    // canonicalFilePath resolves links and is empty for a file that does not exist, so a missing
    // installed program never matches; without the isEmpty check, two missing paths would compare
    // equal.
    const QString installedFile = QFileInfo(installed).canonicalFilePath();
    return !installedFile.isEmpty() && installedFile == QFileInfo(running).canonicalFilePath() ? installed : running;
}

QString XdgAutostartLoginItem::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/lumko.desktop");
}

Result<QByteArray, Error> XdgAutostartLoginItem::entryContents(const QString &executablePath)
{
    for (const QChar c : executablePath) {
        // Other_Control covers newline and tab. A newline would end the Exec line and start a key
        // of its own.
        if (c.category() == QChar::Other_Control)
            return fail(Error::posix(EINVAL, QStringLiteral("the executable's path holds a control character")));
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Lumko\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execArgument(executablePath));
    // The file is written as UTF-8, so a path with non-ASCII characters goes in unchanged.
    return entry.toUtf8();
}

bool XdgAutostartLoginItem::isEnabled() const
{
    QFile file(entryPath());
    // A folder or an unreadable file at that path counts as not enabled.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    return !isHidden(file.readAll());
}

Result<void, Error> XdgAutostartLoginItem::registerApp()
{
    auto contents = entryContents(m_executablePath);
    if (!contents)
        return fail(contents.error());
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists. Its failure is reported as EIO with the
    // folder named.
    if (!QDir().mkpath(folder))
        return fail(Error::posix(EIO, QStringLiteral("could not create %1").arg(folder)));
    // An entry anyone may read, as desktop entries are; the old one stays if the new one can't be written.
    return AtomicFile::write(path, *contents,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

Result<void, Error> XdgAutostartLoginItem::unregisterApp()
{
    QFile file(entryPath());
    // An absent file is success, so unregistering twice does no harm.
    if (!file.exists())
        return {};
    // Qt's error text is carried under EIO, whatever the real cause was.
    if (!file.remove())
        return fail(Error::posix(EIO, file.errorString()));
    return {};
}
