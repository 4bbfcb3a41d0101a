/*
 * Resolves a private per-user folder for recordings and working files, and creates, removes,
 * measures and sweeps entries inside it. Every operation starts from directory(), which re-checks
 * the folder's privacy on each call. A refusal comes back as an Error, as a ProcessingError, as no
 * value, or only as a log line in sweep. Each entry name joins the "lumko-" prefix to an
 * upper-case UUID, so sweep can recognize entries by prefix alone. A test override held in a
 * function-local static replaces the path derived from the cache folder.
 */
#include "pipeline/TemporaryFiles.h"

#include "common/Log.h"
#include "common/PrivateFolder.h"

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
// An empty string means no override, and directory() then derives the path from the cache
// location.
QString &directoryOverride()
{
    static QString path;
    return path;
}

// The UUID is written without braces and in upper case: 36 characters in the 8-4-4-4-12 hex-digit
// pattern.
QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

} // namespace

Result<QString, Error> TemporaryFiles::directory()
{
    QString path = directoryOverride();
    if (path.isEmpty()) {
        // Lumko's own cache folder is private too, not just the folder inside it.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        // Without a cache location the call fails with ENOENT, so no path is ever built on an
        // empty base.
        if (cache.isEmpty())
            return fail(Error::posix(ENOENT, QStringLiteral("no cache folder is known for this user")));
        if (auto lumko = PrivateFolder::ensure(cache + QStringLiteral("/Lumko")); !lumko)
            return fail(lumko.error());
        path = cache + QStringLiteral("/Lumko/tmp");
    }
    // The override path goes through the same privacy check, so a test folder is refused on the
    // same grounds.
    if (auto made = PrivateFolder::ensure(path); !made)
        return fail(made.error());
    return path;
}

void TemporaryFiles::setDirectoryForTesting(const QString &path) { directoryOverride() = path; }

Result<QString, Error> TemporaryFiles::newMoviePath()
{
    const auto dir = directory();
    if (!dir)
        return fail(dir.error());
    return *dir + QStringLiteral("/lumko-") + newUuid() + QStringLiteral(".mov");
}

Result<QString, ProcessingError> TemporaryFiles::makeWorkingDirectory()
{
    const auto dir = directory();
    if (!dir)
        return fail(ProcessingError{ProcessingError::Kind::workingDirectoryCreationFailed, dir.error()});
    const QString path = *dir + QStringLiteral("/lumko-work-") + newUuid();
    const QByteArray native = QFile::encodeName(path);
    // mkdir fails with EEXIST rather than reusing an existing entry, and the process umask may
    // narrow the 0700 mode further. errno is read at once, before another call can overwrite it.
    if (mkdir(native.constData(), 0700) != 0) {
        const int err = errno;
        return fail(ProcessingError{ProcessingError::Kind::workingDirectoryCreationFailed, Error::posix(err)});
    }
    return path;
}

void TemporaryFiles::removeItemIgnoringErrors(const QString &path)
{
    std::error_code ignored;
    // The error_code overload of remove_all does not throw. A missing path is not an error, and a
    // symbolic link is removed as the link itself.
    fs::remove_all(fs::path(QFile::encodeName(path).toStdString()), ignored);
}

std::optional<qint64> TemporaryFiles::freeBytes()
{
    const auto dir = directory();
    if (!dir)
        return std::nullopt; // a start then fails on the refused folder itself
    QStorageInfo storage(*dir);
    if (!storage.isValid()) {
        Log::cleanup().error("freeBytes: couldn’t read volume capacity: %1",
                             Log::priv(QStringLiteral("no volume for the temporary directory")));
        return std::nullopt;
    }
    const qint64 available = storage.bytesAvailable();
    // A negative count is reported as unknown rather than passed on.
    if (available < 0)
        return std::nullopt;
    return available;
}

void TemporaryFiles::sweep()
{
    const auto folder = directory();
    if (!folder) {
        Log::cleanup().error("sweep: couldn't use tmp: %1", Log::priv(folder.error().description()));
        return;
    }
    const fs::path dir(QFile::encodeName(*folder).toStdString());
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        Log::cleanup().error("sweep: couldn't list tmp: %1", Log::priv(QString::fromStdString(ec.message())));
        return;
    }
    const uid_t me = geteuid();
    long removed = 0;
    // increment(ec) is used instead of ++ so that a listing error ends the loop without throwing.
    // Entries already removed by then are still counted.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        // rfind with position 0 is a prefix test, so both "lumko-<UUID>.mov" and
        // "lumko-work-<UUID>" match.
        if (name.rfind("lumko-", 0) != 0)
            continue;
        // lstat: a symlink is judged (and removed) as the link itself, never its target.
        struct stat st {};
        // Entries that cannot be examined, or that belong to another user, are skipped without a
        // log line.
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
    // A notice is logged only when at least one entry was removed, so a clean start logs nothing.
    if (removed > 0)
        Log::cleanup().notice("sweep removed %1 orphaned entries", Log::pub(qint64(removed)));
}
