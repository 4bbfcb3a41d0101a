#include "pipeline/TemporaryFiles.h"

#include "common/Log.h"

#include <QDir>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QUuid>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
QString &directoryOverride()
{
    static QString path;
    return path;
}

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Makes sure path is a real directory of ours with mode 0700; a symlink in its place is refused.
bool ensurePrivateDirectory(const QString &path)
{
    QDir().mkpath(path);
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}
} // namespace

QString TemporaryFiles::directory()
{
    QString path = directoryOverride();
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Lumko/tmp");
    ensurePrivateDirectory(path);
    return path;
}

void TemporaryFiles::setDirectoryForTesting(const QString &path) { directoryOverride() = path; }

QString TemporaryFiles::newMoviePath()
{
    return directory() + QStringLiteral("/lumko-") + newUuid() + QStringLiteral(".mov");
}

Result<QString, ProcessingError> TemporaryFiles::makeWorkingDirectory()
{
    const QString path = directory() + QStringLiteral("/lumko-work-") + newUuid();
    const QByteArray native = QFile::encodeName(path);
    if (mkdir(native.constData(), 0700) != 0) {
        const int err = errno;
        return fail(ProcessingError{ProcessingError::Kind::workingDirectoryCreationFailed, Error::posix(err)});
    }
    return path;
}

void TemporaryFiles::removeItemIgnoringErrors(const QString &path)
{
    std::error_code ignored;
    fs::remove_all(fs::path(QFile::encodeName(path).toStdString()), ignored);
}

std::optional<qint64> TemporaryFiles::freeBytes()
{
    QStorageInfo storage(directory());
    if (!storage.isValid()) {
        Log::cleanup().error("freeBytes: couldn’t read volume capacity: %1",
                             Log::priv(QStringLiteral("no volume for the temporary directory")));
        return std::nullopt;
    }
    const qint64 available = storage.bytesAvailable();
    if (available < 0)
        return std::nullopt;
    return available;
}

void TemporaryFiles::sweep()
{
    const fs::path dir(QFile::encodeName(directory()).toStdString());
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        Log::cleanup().error("sweep: couldn't list tmp: %1", Log::priv(QString::fromStdString(ec.message())));
        return;
    }
    const uid_t me = geteuid();
    long removed = 0;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        if (name.rfind("lumko-", 0) != 0)
            continue;
        // lstat: a symlink is judged (and removed) as the link itself, never its target.
        struct stat st {};
        if (lstat(it->path().c_str(), &st) != 0 || st.st_uid != me)
            continue;
        std::error_code removeError;
        fs::remove_all(it->path(), removeError);
        if (removeError) {
            Log::cleanup().error("sweep: couldn't remove %1: %2", Log::pub(QString::fromStdString(name)),
                                 Log::priv(QString::fromStdString(removeError.message())));
            continue;
        }
        ++removed;
    }
    if (removed > 0)
        Log::cleanup().notice("sweep removed %1 orphaned entries", Log::pub(qint64(removed)));
}
