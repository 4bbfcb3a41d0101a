#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>

// Writes files readable by this user only (0600). Failures carry the errno, so a full disk is
// recognised as one.
namespace PrivateFile {

// Creates or truncates the file and writes the bytes.
Result<void, Error> write(const QString &path, const QByteArray &bytes);

// Writes a temporary file next to path and renames it into place: readers see the old file or
// the whole new one, never a part.
Result<void, Error> writeAtomically(const QString &path, const QByteArray &bytes);

} // namespace PrivateFile
