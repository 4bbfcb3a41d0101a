#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QDateTime>
#include <QString>

// A file of ours that could not be read may still hold what the user wants back, so it is never
// written over: it is renamed beside itself first, and the new file starts afresh.
namespace UnreadableFile {

// Renames the file to "<file>.unreadable-<UTC time>" ("...-20261214T195800Z"), adding "-2",
// "-3" ... when that name is taken; never replaces another file. Gives the new path.
Result<QString, Error> keepAside(const QString &path, const QDateTime &now);

} // namespace UnreadableFile
