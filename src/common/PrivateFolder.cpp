#include "common/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
Error refusal(int code, const QString &what, const QString &path)
{
    return Error::posix(code, what + QStringLiteral(": ") + path);
}

// A call the system refused: what was tried, where, and the system's reason ("Read-only file system").
Error systemRefusal(int code, const QString &what, const QString &path)
{
    return Error::posix(code, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code))));
}

// Narrows the mode of something we opened without following links.
Result<void, Error> narrow(int fd, mode_t mode, const QString &path)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return fail(systemRefusal(errno, QStringLiteral("cannot inspect"), path));
    if (st.st_uid != geteuid())
        return fail(refusal(EPERM, QStringLiteral("owned by another user"), path));
    if ((st.st_mode & 0777) != mode && fchmod(fd, mode) != 0)
        return fail(systemRefusal(errno, QStringLiteral("cannot make private"), path));
    return {};
}
} // namespace

Result<void, Error> PrivateFolder::ensure(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    // Create what is missing, outermost first, each new folder private from the start.
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return fail(systemRefusal(errno, QStringLiteral("cannot create"), current));
    }

    const QByteArray native = QFile::encodeName(clean);
    const int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A link may answer ELOOP (O_NOFOLLOW) or ENOTDIR (O_DIRECTORY): ask what it is.
        struct stat st {};
        if (err == ELOOP || (lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)))
            return fail(refusal(ELOOP, QStringLiteral("a symbolic link, not a folder"), clean));
        return fail(systemRefusal(err, QStringLiteral("cannot use the folder"), clean));
    }
    const auto narrowed = narrow(fd, 0700, clean);
    close(fd);
    return narrowed;
}

Result<void, Error> PrivateFolder::ensureFile(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = open(native.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(systemRefusal(errno, QStringLiteral("cannot open"), path));
    const auto narrowed = narrow(fd, 0600, path);
    close(fd);
    return narrowed;
}
