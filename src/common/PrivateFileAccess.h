#pragma once

#include "common/Error.h"
#include "common/FileDescriptor.h"
#include "common/Result.h"

#include <QString>

#include <functional>
#include <optional>

// The rule for a file Lumko keeps for this user (the settings, the history): its folder must be a
// folder of this user and the file, when there is one, a file of this user (see PrivateFolder). A
// symbolic link in either place, another user's folder or file, or something at the file's place
// that is no plain file (a folder, a named pipe), is refused: nothing is read from it or written
// to it. Before a write both are made private (narrowed when wider), and one that cannot be is
// refused too; a read changes nothing. The refusal says why.
namespace PrivateFileAccess {

// Before reading: the file opened for reading, checked on that descriptor, so that a link or a
// pipe put in its place once it was checked is neither followed nor waited on: read through the
// descriptor, never through the path again. A missing folder or file gives none, nothing to read;
// nothing is created or changed.
Result<std::optional<FileDescriptor>, Error> openForReading(const QString &filePath);
// Before writing: missing folders on the way are created private.
Result<void, Error> checkForWriting(const QString &filePath);

// A failure of these checks or of a write, in words for the user with the system's reason: "File
// too large", "cannot make private /home/u/.config/Lumko: Read-only file system".
QString reason(const Error &error);
// The same failure said without where it happened, for a sentence that names the place already:
// the system's own words ("Read-only file system"), or the refusal when a link was refused.
QString cause(const Error &error);

// Called with the path once a file was opened for reading and checked, before its owner reads it:
// a test puts something else in the file's place there. None: nothing is called.
void setOpenedForReadingHookForTesting(std::function<void(const QString &filePath)> hook);

} // namespace PrivateFileAccess
