/*
 * Runs posted jobs one at a time on a named thread, which sleeps on a condition variable until a
 * job arrives or the stop flag is set.
 */
#include "pipeline/SerialExecutor.h"

#include <pthread.h>

SerialExecutor::SerialExecutor(const QString &label) : m_label(label)
{
    m_thread = std::thread([this] { run(); });
}

SerialExecutor::~SerialExecutor()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so the worker's wait cannot miss it; jobs still queued run before
        // the loop exits.
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialExecutor::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SerialExecutor::run()
{
    // Thread names are at most 15 bytes on Linux.
    pthread_setname_np(pthread_self(), m_label.toUtf8().left(15).constData());
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return; // stopping, and everything queued has run
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs outside the lock, so a job may itself call post() without deadlocking.
        job();
    }
}
