/*
 * Halts a process with SIGSTOP, confirms the halt from /proc, and resumes it with SIGCONT on
 * thaw() or destruction. answersWithin() runs a step on the calling thread while a watchdog thread
 * waits on a condition variable, and resumes the process if the step outlasts the bound.
 */
#include "support/FrozenSoundServer.h"

#include <QFile>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <csignal>

namespace {
// The process's state letter in /proc ('T' when stopped by a signal).
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold spaces or ')', so the last ')' is used; the state
    // letter comes one space after it.
    const qsizetype name = line.lastIndexOf(')'); // the name may hold spaces
    return name >= 0 && name + 2 < line.size() ? line.at(name + 2) : '?';
}
} // namespace

FrozenSoundServer::FrozenSoundServer(qint64 pid) : m_pid(pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), SIGSTOP) != 0)
        return;
    // m_frozen stays false when the halt is not seen within ten seconds, so a test can check
    // isFrozen() before relying on it.
    m_frozen = QTest::qWaitFor([&] { return processState(pid) == 'T'; }, 10000);
}

FrozenSoundServer::~FrozenSoundServer() { thaw(); }

void FrozenSoundServer::thaw()
{
    if (m_pid > 0)
        ::kill(pid_t(m_pid), SIGCONT);
    m_frozen = false;
}

bool FrozenSoundServer::answersWithin(std::chrono::milliseconds bound, const std::function<void()> &step)
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool late = false;
    // The watchdog owns the resume: if it wakes by timeout, done is still false, so it marks the
    // step late and sends SIGCONT.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!finished.wait_for(lock, bound, [&] { return done; })) {
            late = true;
            ::kill(pid_t(m_pid), SIGCONT); // the step waits on the server: let it end
        }
    });
    step();
    {
        std::lock_guard lock(mutex);
        // Setting done under the lock makes the watchdog's predicate true, so a step that ends in
        // time never counts as late.
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    if (late)
        m_frozen = false;
    return !late;
}
