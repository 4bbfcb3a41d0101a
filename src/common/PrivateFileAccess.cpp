#include "common/PrivateFileAccess.h"

#include "common/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
enum class Entry { none, link, other };

Entry entryAt(const QString &path)
{
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Entry::none;
    return S_ISLNK(st.st_mode) ? Entry::link : Entry::other;
}

// One wording for a linked folder and a linked file alike.
Failure<Error> linkRefused(const QString &path)
{
    return fail(Error::posix(ELOOP, QStringLiteral("a symbolic link, not followed: %1").arg(path)));
}

std::function<void(const QString &)> &openedForReadingHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// The folder's part of the rule; false when there is no folder to read from. Only a write makes
// the folder and the file private: a read leaves them as they are, so that a history or settings
// file on a read-only file system, or one the user made read-only, still reads.
Result<bool, Error> checkFolder(const QString &filePath, bool forWriting)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    switch (entryAt(folder)) {
    case Entry::none:
        if (!forWriting)
            return false;
        break;
    case Entry::link:
        return linkRefused(folder);
    case Entry::other:
        break;
    }
    if (auto usable = forWriting ? PrivateFolder::ensure(folder) : PrivateFolder::checkFolder(folder); !usable)
        return fail(usable.error());
    return true;
}
} // namespace

Result<std::optional<FileDescriptor>, Error> PrivateFileAccess::openForReading(const QString &filePath)
{
    const auto folder = checkFolder(filePath, false);
    if (!folder)
        return fail(folder.error());
    if (!folder.value())
        return std::optional<FileDescriptor>();
    switch (entryAt(filePath)) {
    case Entry::none:
        return std::optional<FileDescriptor>();
    case Entry::link:
        return linkRefused(filePath);
    case Entry::other:
        break;
    }
    // Opened without following a link all the same.
    auto opened = PrivateFolder::openFile(filePath);
    if (!opened && opened.error().code() == ENOENT)
        return std::optional<FileDescriptor>(); // gone since it was looked at
    if (!opened)
        return fail(opened.error());
    if (const auto &hook = openedForReadingHook())
        hook(filePath);
    return std::optional<FileDescriptor>(std::move(opened.value()));
}

Result<void, Error> PrivateFileAccess::checkForWriting(const QString &filePath)
{
    if (const auto folder = checkFolder(filePath, true); !folder)
        return fail(folder.error());
    switch (entryAt(filePath)) {
    case Entry::none:
        return {};
    case Entry::link:
        return linkRefused(filePath);
    case Entry::other:
        break;
    }
    // Opened without following a link all the same.
    return PrivateFolder::ensureFile(filePath);
}

void PrivateFileAccess::setOpenedForReadingHookForTesting(std::function<void(const QString &)> hook)
{
    openedForReadingHook() = std::move(hook);
}

QString PrivateFileAccess::reason(const Error &error)
{
    // ELOOP's text ("Too many levels of symbolic links") says nothing of a link refused on purpose.
    if (error.domain() != ErrorDomain::posix || error.code() == 0 || error.code() == ELOOP)
        return error.detail();
    const QString system = QString::fromLocal8Bit(std::strerror(error.code()));
    if (error.detail().isEmpty() || error.detail() == system)
        return system;
    if (error.detail().endsWith(system)) // the folder checks already name it
        return error.detail();
    return error.detail() + QStringLiteral(" (") + system + QLatin1Char(')');
}

QString PrivateFileAccess::cause(const Error &error)
{
    if (error.domain() != ErrorDomain::posix || error.code() == 0 || error.code() == ELOOP)
        return error.detail();
    return QString::fromLocal8Bit(std::strerror(error.code()));
}
