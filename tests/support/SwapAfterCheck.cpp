#include "support/SwapAfterCheck.h"

#include "common/PrivateFileAccess.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr std::chrono::seconds kReaderBound{10};
constexpr std::chrono::milliseconds kRetry{50};
} // namespace

SwapAfterCheck::SwapAfterCheck(Kind kind, QString linkTarget) : m_kind(kind), m_linkTarget(std::move(linkTarget))
{
    PrivateFileAccess::setOpenedForReadingHookForTesting([this](const QString &path) {
        if (!m_swapped)
            swap(path);
    });
}

SwapAfterCheck::~SwapAfterCheck()
{
    PrivateFileAccess::setOpenedForReadingHookForTesting(nullptr);
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_releaser.joinable())
        m_releaser.join();
}

void SwapAfterCheck::swap(const QString &path)
{
    m_swapped = true;
    QFile::remove(path);
    const QByteArray native = QFile::encodeName(path);
    if (m_kind == Kind::link) {
        QFile::link(m_linkTarget, path);
        return;
    }
    mkfifo(native.constData(), 0600);
    m_releaser = std::thread([this, native] { releaseWaitingReaders(native); });
}

// Opening the pipe's other end lets a waiting open go on, and closing it gives the reader the
// pipe's end; with nobody waiting, the open fails at once and is tried again.
void SwapAfterCheck::releaseWaitingReaders(QByteArray pipe)
{
    std::unique_lock lock(m_mutex);
    if (m_stopped.wait_for(lock, kReaderBound, [this] { return m_stop; }))
        return;
    while (!m_stopped.wait_for(lock, kRetry, [this] { return m_stop; })) {
        const int fd = open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            m_released = true;
            close(fd);
        }
    }
}
