#pragma once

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

    explicit SingleInstanceLock(QString lockFilePath = defaultLockFilePath());
    ~SingleInstanceLock(); // releases the lock
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // "<temporary folder>/instance.lock"; the name stays clear of the sweep's "lumko-" entries.
    static QString defaultLockFilePath();

    Outcome acquire();
    bool isHeld() const;

    // After a refusal: the process that holds the lock, when known.
    std::optional<qint64> ownerProcessId() const;
    // After a refusal: one line for the user, e.g. "Lumko is already running (process 4242)."
    QString refusalMessage() const;

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    Outcome m_outcome = Outcome::failed;
};
