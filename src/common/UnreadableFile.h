#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A file of ours that could not be read may still hold what the user wants back, so it is never
// written over: it is renamed beside itself first, and the new file starts afresh.
namespace UnreadableFile {

// Renames the file to "<file>.unreadable-<UTC time>" ("...-20261214T195800Z"), adding "-2",
// "-3" ... when that name is taken; never replaces another file. Gives the new path.
Result<QString, Error> keepAside(const QString &path, const QDateTime &now);

// The copy kept aside last of the file at `path`, by the time in its name (and its "-2", "-3" ...
// within one second); none when there is none. Names of another form are not copies of keepAside.
std::optional<QString> newestKeptAside(const QString &path);

// Deletes every copy kept aside of the file at `path` (each "<file>.unreadable-..." beside it),
// for when what they hold must go as well. Gives how many went, or why one could not (those
// deleted before it stay deleted).
Result<int, Error> removeKeptAside(const QString &path);

} // namespace UnreadableFile
