/*
 * Keeps a second copy of the app from running by holding a QLockFile in the private temporary
 * folder. The constructor fixes the path and records any folder error. acquire tries the lock once
 * without waiting and stores an Outcome. ownerProcessId and refusalMessage read that Outcome, so
 * they give meaningful answers only after acquire. The lock is held as long as m_lock lives.
 */
#include "app/SingleInstanceLock.h"

#include "common/Log.h"
#include "pipeline/TemporaryFiles.h"

#include <QFile>
#include <QLockFile>

// A caller-given path is wrapped as a successful Result, so every constructor shares one setup
// path.
SingleInstanceLock::SingleInstanceLock(QString lockFilePath) : SingleInstanceLock(Result<QString, Error>(std::move(lockFilePath)))
{
}

SingleInstanceLock::SingleInstanceLock() : SingleInstanceLock(defaultLockFilePath()) {}

// When the folder is refused, m_path is empty and the QLockFile gets an empty name. acquire checks
// the empty path before trying to lock.
SingleInstanceLock::SingleInstanceLock(Result<QString, Error> lockFilePath)
    : m_path(lockFilePath ? *lockFilePath : QString()), m_lock(std::make_unique<QLockFile>(m_path))
{
    // A refused private folder gives no path; the lock then fails and says why.
    if (!lockFilePath)
        m_folderError = lockFilePath.error();
    // QLockFile's default treats a lock older than 30 s as stale even while its owner runs; only
    // a dead owner may lose the lock here.
    m_lock->setStaleLockTime(0);
}

SingleInstanceLock::~SingleInstanceLock() = default;

// The path is "<private temp folder>/instance.lock". A refusal is logged with its description
// marked private and returned as the error.
Result<QString, Error> SingleInstanceLock::defaultLockFilePath()
{
    const auto folder = TemporaryFiles::directory();
    if (!folder) {
        Log::cleanup().error("private temporary folder refused: %1", Log::priv(folder.error().description()));
        return fail(folder.error());
    }
    return *folder + QStringLiteral("/instance.lock");
}

SingleInstanceLock::Outcome SingleInstanceLock::acquire()
{
    // Calling acquire again while already holding the lock answers acquired without locking twice.
    if (m_lock->isLocked())
        return m_outcome = Outcome::acquired;
    if (m_path.isEmpty())
        return m_outcome = Outcome::failed;
    // A timeout of 0 makes tryLock return at once instead of waiting for another instance to exit.
    if (m_lock->tryLock(0)) {
        // QLockFile creates the file with the umask's mode; like every file of Lumko it is ours only.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_outcome = Outcome::acquired;
    }
    else if (m_lock->error() == QLockFile::LockFailedError)
        m_outcome = Outcome::heldByAnotherInstance;
    else
        m_outcome = Outcome::failed;
    return m_outcome;
}

bool SingleInstanceLock::isHeld() const { return m_lock->isLocked(); }

// A PID is given only after acquire found the lock held elsewhere and the lock info could be read
// with a positive PID.
std::optional<qint64> SingleInstanceLock::ownerProcessId() const
{
    qint64 pid = 0;
    QString hostname;
    QString appname;
    if (m_outcome != Outcome::heldByAnotherInstance || !m_lock->getLockInfo(&pid, &hostname, &appname) || pid <= 0)
        return std::nullopt;
    return pid;
}

// acquired gives an empty string. For failed, a folder error is reported first, then a missing
// path, then a lock file that cannot be created.
QString SingleInstanceLock::refusalMessage() const
{
    switch (m_outcome) {
    case Outcome::acquired:
        return {};
    case Outcome::heldByAnotherInstance:
        if (const auto pid = ownerProcessId())
            return QStringLiteral("Lumko is already running (process %1).").arg(*pid);
        return QStringLiteral("Lumko is already running.");
    case Outcome::failed:
        break;
    }
    if (m_folderError)
        return QStringLiteral("Lumko could not check whether it is already running: %1.").arg(m_folderError->detail());
    if (m_path.isEmpty())
        return QStringLiteral("Lumko could not check whether it is already running: it has no private temporary folder.");
    return QStringLiteral("Lumko could not check whether it is already running: the lock file %1 cannot be created.")
        .arg(m_path);
}
