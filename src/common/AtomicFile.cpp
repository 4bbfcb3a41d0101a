#include "common/AtomicFile.h"

#include <QSaveFile>

#include <cerrno>

namespace {
// The error of the call that just failed: Qt's text is strerror of the same errno.
Error failure(const QSaveFile &file, int errnum)
{
    return Error::posix(errnum != 0 ? errnum : EIO, file.errorString());
}
} // namespace

Result<void, Error> AtomicFile::write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    errno = 0;
    // Unbuffered: every write reaches the system at once and answers for itself.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(failure(file, errno));
    errno = 0;
    if (!file.setPermissions(permissions))
        return fail(failure(file, errno));
    qint64 written = 0;
    while (written < bytes.size()) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            const Error error = failure(file, errno);
            file.cancelWriting();
            return fail(error);
        }
        written += n;
    }
    errno = 0;
    if (!file.commit())
        return fail(failure(file, errno));
    return {};
}
