#pragma once

#include "common/Result.h"
#include "pipeline/ProcessingError.h"

#include <QString>

#include <optional>

// Where recordings and their working files live, and the operations around them. Every entry is
// named "lumko-..." inside a private per-user folder (never the shared /tmp): screen recordings
// and narration are private. Entries are deleted by their owner; the launch sweep removes what a
// crash left behind. Main thread only.
namespace TemporaryFiles {

// $XDG_CACHE_HOME/Lumko/tmp, created mode 0700 on first use (and its mode repaired if it was
// widened). A test may point it elsewhere with setDirectoryForTesting.
QString directory();
void setDirectoryForTesting(const QString &path);

// "<directory>/lumko-<UUID>.mov" for a new recording; nothing is created.
QString newMoviePath();

// Creates "<directory>/lumko-work-<UUID>" (mode 0700).
Result<QString, ProcessingError> makeWorkingDirectory();

// Removes a file or a whole directory; never follows a symbolic link; reports nothing.
void removeItemIgnoringErrors(const QString &path);

// Bytes available to this user on the volume of the directory, or none when unknown.
std::optional<qint64> freeBytes();

// Removes every entry of the directory whose name begins "lumko-" and that this user owns.
void sweep();

} // namespace TemporaryFiles
