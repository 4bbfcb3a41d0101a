#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace AtomicFile {

// Writes `bytes` to `path` through a temporary file in the same folder that then replaces it, so
// a reader sees the old file or the whole new one. The new file gets `permissions`. A failure
// leaves the old file as it was and carries the system's reason ("No space left on device"):
// short writes are followed up until the system says why, and nothing is left in a buffer for the
// final step, which would otherwise swallow a failed write.
Result<void, Error> write(const QString &path, const QByteArray &bytes, QFileDevice::Permissions permissions);

} // namespace AtomicFile
