#pragma once

#include "common/Error.h"
#include "common/FileDescriptor.h"
#include "common/Result.h"

#include <QString>

// Lumko's own folders and files are for this user only: folders 0700, files 0600.
namespace PrivateFolder {

// Makes sure `path` is a real folder of this user with mode 0700: missing folders on the way are
// created 0700, and a wider mode of the folder itself is narrowed. Refuses (posix error, with a
// reason) a symbolic link, something that is no folder, or a folder of another user; nothing is
// written into a refused folder.
Result<void, Error> ensure(const QString &path);

// Makes sure the file at `path` exists (created empty if missing) with mode 0600, narrowing a
// wider mode; a symbolic link, another user's file or something that is no plain file (a folder,
// a named pipe) is refused, and nothing waits on a pipe.
Result<void, Error> ensureFile(const QString &path);

// Before a read: that the existing folder, and the existing file, at `path` are this user's and
// no symbolic links, as ensure() and ensureFile() have it, but without creating or changing
// anything; a mode wider than private is left as it is (only a write narrows it). The file is
// checked on the descriptor that openFile() gives for reading it.
Result<void, Error> checkFolder(const QString &path);
Result<FileDescriptor, Error> openFile(const QString &path);

} // namespace PrivateFolder
