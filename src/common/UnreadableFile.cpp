#include "common/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

Result<QString, Error> UnreadableFile::keepAside(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    // Tries at most 99 names: the bare stamp, then "-2" up to "-99". When all of them are taken,
    // it fails with EEXIST.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString target = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
        // A dangling symbolic link fails QFileInfo::exists, which follows links, but it still
        // occupies the name, so it is skipped as well.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        // QFile::rename refuses an existing target instead of replacing it.
        QFile file(path);
        if (!file.rename(target))
            return fail(Error::posix(EIO, QStringLiteral("could not rename %1: %2").arg(path, file.errorString())));
        return target;
    }
    return fail(Error::posix(EEXIST, QStringLiteral("no free name beside %1").arg(path)));
}

std::optional<QString> UnreadableFile::newestKeptAside(const QString &path)
{
    static const QRegularExpression stamped(QStringLiteral("^(\\d{8}T\\d{6}Z)(?:-(\\d+))?$"));
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QStringLiteral(".unreadable-");
    const QDir folder = file.absoluteDir();
    std::optional<std::pair<QString, int>> newest;
    QString newestName;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        const QRegularExpressionMatch match = stamped.match(name.mid(prefix.size()));
        if (!match.hasMatch())
            continue;
        // Compared as numbers: "-10" came after "-9".
        const std::pair<QString, int> taken{match.captured(1), match.captured(2).isEmpty() ? 1 : match.captured(2).toInt()};
        if (!newest || taken > *newest) {
            newest = taken;
            newestName = name;
        }
    }
    if (!newest)
        return std::nullopt;
    return folder.filePath(newestName);
}

Result<int, Error> UnreadableFile::removeKeptAside(const QString &path)
{
    const QFileInfo file(path);
    const QString prefix = file.fileName() + QStringLiteral(".unreadable-");
    QDir folder = file.absoluteDir();
    int removed = 0;
    // Plain files only, as keepAside leaves them (a link counts as one: removing it removes the link).
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(prefix))
            continue;
        QFile copy(folder.filePath(name));
        if (!copy.remove())
            return fail(Error::posix(EIO, QStringLiteral("could not delete %1: %2").arg(copy.fileName(), copy.errorString())));
        ++removed;
    }
    return removed;
}
