#pragma once

#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

// While it lives, the folder at `path` and all in it are on a read-only file system for this
// thread: writes there fail with EROFS ("Read-only file system"), whoever the user is (a mode
// does not stop root). The folder is bound read-only onto itself in a mount namespace of this
// thread's own, which the thread keeps and nobody else sees; a test that dies leaves no mount
// behind. Needs the right to mount (root, as the tests run here): without it, isMounted() is
// false and the test says it skipped.
class ReadOnlyMount
{
public:
    explicit ReadOnlyMount(const QString &path) : m_path(QFile::encodeName(path))
    {
        static const bool ownNamespace =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        m_mounted = ownNamespace && mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (m_mounted && mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            umount2(m_path.constData(), MNT_DETACH);
            m_mounted = false;
        }
    }
    ~ReadOnlyMount()
    {
        if (m_mounted)
            umount2(m_path.constData(), MNT_DETACH);
    }
    ReadOnlyMount(const ReadOnlyMount &) = delete;
    ReadOnlyMount &operator=(const ReadOnlyMount &) = delete;

    bool isMounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};
