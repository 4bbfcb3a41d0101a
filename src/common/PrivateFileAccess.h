#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QString>

// The rule for a file Lumko keeps for this user (the settings, the history): its folder must be a
// private folder of this user and the file, when there is one, a private file of this user (see
// PrivateFolder; both are narrowed when wider). A symbolic link in either place, another user's
// folder or file, or one that cannot be made private is refused: nothing is read from it or
// written to it. The refusal says why.
namespace PrivateFileAccess {

// Before reading: a missing folder or file is nothing to read, and nothing is created.
Result<void, Error> checkForReading(const QString &filePath);
// Before writing: missing folders on the way are created private.
Result<void, Error> checkForWriting(const QString &filePath);

// A failure of these checks or of a write, in words for the user with the system's reason: "File
// too large", "cannot make private /home/u/.config/Lumko: Read-only file system".
QString reason(const Error &error);
// The same failure said without where it happened, for a sentence that names the place already:
// the system's own words ("Read-only file system"), or the refusal when a link was refused.
QString cause(const Error &error);

} // namespace PrivateFileAccess
