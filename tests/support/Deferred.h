#pragma once

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// A value a test hands over later: a coroutine that awaits it stays suspended until the test
// calls resolve(), which resumes it at once, inside that call. Lets tests decide exactly when a
// fake asynchronous call completes, without timers.
template <typename T>
class Deferred
{
public:
    bool isWaiting() const { return bool(m_waiter); }
    bool isResolved() const { return m_value.has_value(); }

    void resolve(T value)
    {
        m_value.emplace(std::move(value));
        if (auto waiter = std::exchange(m_waiter, nullptr))
            waiter.resume();
    }

    struct Awaiter
    {
        Deferred *deferred;
        bool await_ready() const noexcept { return deferred->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) { deferred->m_waiter = handle; }
        T await_resume() { return std::move(*deferred->m_value); }
    };
    Awaiter operator co_await() { return {this}; }

private:
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

// The coroutine a fake returns: it keeps the Deferred alive while it waits.
template <typename T>
QCoro::Task<T> awaitDeferred(std::shared_ptr<Deferred<T>> deferred)
{
    co_return co_await *deferred;
}
