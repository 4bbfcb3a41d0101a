#pragma once

#include "common/CancellationToken.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>

// Brings the results of workers running side by side back into one ordered stream. Item n (counted
// from 0) goes to the consumer only after items 0 to n-1, and one call of the consumer at a time,
// on whichever worker thread completes the run. A worker asks for its turn before it starts item n
// and waits while n lies `window` or more items ahead of the next one due, so at most `window`
// items are under way or waiting at once, however many there are in all.
//
// Every item from 0 up to the last must be delivered (a worker that cannot make one delivers a
// failure item), or the items after it never reach the consumer.
template <typename Item>
class InOrderHandOff
{
public:
    using Consumer = std::function<void(Item &&)>;

    InOrderHandOff(size_t window, Consumer consume) : m_window(window < 1 ? 1 : window), m_consume(std::move(consume))
    {
    }

    // Blocks until item n may be started; false once the token is cancelled.
    bool waitForTurn(size_t n, const CancellationToken &token)
    {
        std::unique_lock lock(m_mutex);
        while (n >= m_next + m_window) {
            if (token.isCancelled())
                return false;
            // Cancellation has no wake-up of its own here: look again now and then.
            m_advanced.wait_for(lock, std::chrono::milliseconds(20));
        }
        return !token.isCancelled();
    }

    void deliver(size_t n, Item item)
    {
        std::unique_lock lock(m_mutex);
        m_waiting.emplace(n, std::move(item));
        if (m_consuming)
            return; // the worker consuming now takes this one too when its turn comes
        m_consuming = true;
        for (auto due = m_waiting.find(m_next); due != m_waiting.end(); due = m_waiting.find(m_next)) {
            Item next = std::move(due->second);
            m_waiting.erase(due);
            lock.unlock();
            m_consume(std::move(next));
            lock.lock();
            ++m_next;
            m_advanced.notify_all();
        }
        m_consuming = false;
    }

    // How many items have reached the consumer.
    size_t consumed() const
    {
        std::lock_guard lock(m_mutex);
        return m_next;
    }

private:
    const size_t m_window;
    const Consumer m_consume;
    mutable std::mutex m_mutex;
    std::condition_variable m_advanced;
    std::map<size_t, Item> m_waiting;
    size_t m_next = 0;
    bool m_consuming = false;
};
