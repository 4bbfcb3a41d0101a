#include "common/PrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <optional>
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

// Checks that something we opened without following links is this user's, and narrows its mode
// to `mode` when one is given.
Result<void, Error> ownAndNarrow(int fd, std::optional<mode_t> mode, const QString &path)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return fail(systemRefusal(errno, QStringLiteral("cannot inspect"), path));
    if (st.st_uid != geteuid())
        return fail(refusal(EPERM, QStringLiteral("owned by another user"), path));
    if (mode && (st.st_mode & 0777) != *mode && fchmod(fd, *mode) != 0)
        return fail(systemRefusal(errno, QStringLiteral("cannot make private"), path));
    return {};
}

// The folder itself, never a link to one, made private when `mode` is given.
Result<void, Error> useFolder(const QString &clean, std::optional<mode_t> mode)
{
    const QByteArray native = QFile::encodeName(clean);
    // Only looked at when no mode is to be set: that needs no right to list the folder.
    const int access = mode ? O_RDONLY : O_PATH;
    const int fd = open(native.constData(), access | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // A link may answer ELOOP (O_NOFOLLOW) or ENOTDIR (O_DIRECTORY): ask what it is.
        struct stat st {};
        if (err == ELOOP || (lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)))
            return fail(refusal(ELOOP, QStringLiteral("a symbolic link, not a folder"), clean));
        return fail(systemRefusal(err, QStringLiteral("cannot use the folder"), clean));
    }
    const auto used = ownAndNarrow(fd, mode, clean);
    close(fd);
    return used;
}

// Something at a file's place that is no plain file (a folder, a named pipe, a device): reading it
// would fail or wait for a writer that never comes, so it is refused as a link is.
Failure<Error> notAPlainFile(const QString &path)
{
    return fail(Error::posix(0, QStringLiteral("not a plain file: %1").arg(path)));
}

// The file itself, never a link to one, created when missing and made private when `mode` is
// given; open, so that what is checked here is what its owner goes on to use.
Result<FileDescriptor, Error> useFile(const QString &path, std::optional<mode_t> mode)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking: opening a named pipe would otherwise wait for a writer. A plain file reads
    // the same either way.
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (mode ? O_CREAT : 0);
    FileDescriptor file(open(native.constData(), flags, 0600));
    if (file.get() < 0) {
        if (errno == EISDIR) // a folder, asked to be created
            return notAPlainFile(path);
        return fail(systemRefusal(errno, QStringLiteral("cannot open"), path));
    }
    struct stat st {};
    if (fstat(file.get(), &st) == 0 && !S_ISREG(st.st_mode))
        return notAPlainFile(path);
    if (auto used = ownAndNarrow(file.get(), mode, path); !used)
        return fail(used.error());
    return file;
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

    return useFolder(clean, 0700);
}

Result<void, Error> PrivateFolder::ensureFile(const QString &path)
{
    if (auto used = useFile(path, 0600); !used)
        return fail(used.error());
    return {};
}

Result<void, Error> PrivateFolder::checkFolder(const QString &path)
{
    return useFolder(QDir::cleanPath(QDir(path).absolutePath()), std::nullopt);
}

Result<FileDescriptor, Error> PrivateFolder::openFile(const QString &path) { return useFile(path, std::nullopt); }
