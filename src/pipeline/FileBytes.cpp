/*
 * Opens the path read-only, checks with fstat that it names a regular file, then reads everything
 * through the descriptor.
 */
#include "pipeline/FileBytes.h"

#include "common/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include <limits>

Result<QByteArray, Error> readFileBytes(const QString &path)
{
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return fail(Error::posix(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return fail(Error::posix(S_ISDIR(info.st_mode) ? EISDIR : (errno ? errno : EINVAL)));
    return file.read(std::numeric_limits<qint64>::max());
}
