#include "common/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

Result<QString, Error> UnreadableFile::keepAside(const QString &path, const QDateTime &now)
{
    const QString stamp = now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString target = attempt == 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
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
