#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "pipeline/ProcessingError.h"

#include <QString>

#include <optional>

// Where recordings and their working files live, and the operations around them. Every entry is
// named "lumko-..." inside a private per-user folder (never the shared /tmp): screen recordings
// and narration are private. Entries are deleted by their owner; the launch sweep removes what a
// crash left behind. Main thread only.
namespace TemporaryFiles {

// $XDG_CACHE_HOME/Lumko/tmp, created mode 0700 on first use with its parent "Lumko" (and their
// modes repaired if they were widened). Fails (posix error with the reason) when the folder cannot
// be made private: a symbolic link, not a folder, another user's: nothing may be written there
// then. A test may point it elsewhere with setDirectoryForTesting.
Result<QString, Error> directory();
void setDirectoryForTesting(const QString &path);

// "<directory>/lumko-<UUID>.mov" for a new recording; nothing is created. Fails as directory().
Result<QString, Error> newMoviePath();

// Creates "<directory>/lumko-work-<UUID>" (mode 0700). A refused directory fails as well.
Result<QString, ProcessingError> makeWorkingDirectory();

// Removes a file or a whole directory; never follows a symbolic link; reports nothing.
void removeItemIgnoringErrors(const QString &path);

// Bytes available to this user on the volume of the directory, or none when unknown (also when
// the directory is refused).
std::optional<qint64> freeBytes();

// Removes every entry of the directory whose name begins "lumko-" and that this user owns; a
// refused directory is left alone (logged).
void sweep();

} // namespace TemporaryFiles
