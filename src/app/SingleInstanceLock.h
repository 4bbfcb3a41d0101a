#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QString>

#include <memory>
#include <optional>

class QLockFile;

// One Lumko per user session: a lock file ("instance.lock") in the private temporary folder,
// held for the life of the process. A second launch is refused and must end before it touches
// anything, the temporary-file sweep above all (it would delete the first instance's live
// recording). A lock left behind by an instance that died is taken over.
//   SingleInstanceLock lock;
//   if (lock.acquire() != SingleInstanceLock::Outcome::acquired) {
//       std::fputs(qPrintable(lock.refusalMessage() + u'\n'), stderr);
//       return 1;
//   }
class SingleInstanceLock
{
public:
    enum class Outcome { acquired, heldByAnotherInstance, failed };

    explicit SingleInstanceLock(QString lockFilePath);
    // The lock in the private temporary folder. A folder that can't be made ready fails the lock,
    // and the refusal says why.
    SingleInstanceLock();
    ~SingleInstanceLock(); // releases the lock
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // "<temporary folder>/instance.lock"; the name stays clear of the sweep's "lumko-" entries.
    static Result<QString, Error> defaultLockFilePath();

    Outcome acquire();
    bool isHeld() const;

    // After a refusal: the process that holds the lock, when known.
    std::optional<qint64> ownerProcessId() const;
    // After a refusal: one line for the user, e.g. "Lumko is already running (process 4242)." or
    // one that names what failed and the system's reason.
    QString refusalMessage() const;

private:
    explicit SingleInstanceLock(Result<QString, Error> lockFilePath);

    QString m_path;
    std::optional<Error> m_folderError;
    std::unique_ptr<QLockFile> m_lock;
    Outcome m_outcome = Outcome::failed;
};
