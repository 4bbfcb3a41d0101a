/*
 * Writes bytes to files created with mode 0600 through POSIX calls, either directly or through a
 * temporary file renamed over the target. writeAll repeats short writes and retries on EINTR.
 * writeAndClose always closes the descriptor and reports the first error.
 */
#include "pipeline/PrivateFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {
Result<void, Error> writeAll(int fd, const QByteArray &bytes, const char *what)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked; the loop resumes at done until all are written.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(Error::posix(errno, QString::fromUtf8(what)));
        }
        done += n;
    }
    return {};
}

Result<void, Error> writeAndClose(int fd, const QByteArray &bytes, const char *what)
{
    auto written = writeAll(fd, bytes, what);
    // The descriptor is closed in both cases. A close error is reported only when the writing
    // succeeded, so a write error takes precedence.
    if (::close(fd) != 0 && written)
        return fail(Error::posix(errno, QString::fromUtf8(what)));
    return written;
}
} // namespace

Result<void, Error> PrivateFile::write(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail when the last path component is a symbolic link.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(Error::posix(errno, QStringLiteral("create file")));
    return writeAndClose(fd, bytes, "write file");
}

Result<void, Error> PrivateFile::writeAtomically(const QString &path, const QByteArray &bytes)
{
    // mkostemp replaces the six X's in place, so temporary holds the real name afterwards. The
    // file sits beside path, so the rename stays on one file system.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return fail(Error::posix(errno, QStringLiteral("create temporary file")));
    if (auto written = writeAndClose(fd, bytes, "write file"); !written) {
        ::unlink(temporary.constData());
        return written;
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        // errno is saved first because unlink may overwrite it.
        const int err = errno;
        ::unlink(temporary.constData());
        return fail(Error::posix(err, QStringLiteral("rename file into place")));
    }
    return {};
}
