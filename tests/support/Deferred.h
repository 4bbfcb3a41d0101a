#pragma once

#include "support/PendingAnswers.h"

#include <QCoroTask>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

// A value a test hands over later: a coroutine that awaits it stays suspended until the test
// calls resolve(), which resumes it at once, inside that call. Lets tests decide exactly when a
// fake asynchronous call completes, without timers. A wait the test leaves open gets
// `answerWhenLeft` once the test has ended (PendingAnswers), so no coroutine stays suspended.
template <typename T>
class Deferred
{
public:
    explicit Deferred(T answerWhenLeft) : m_answerWhenLeft(std::move(answerWhenLeft)) {}
    ~Deferred() { PendingAnswers::forget(this); }
    Deferred(const Deferred &) = delete;
    Deferred &operator=(const Deferred &) = delete;

    bool isWaiting() const { return bool(m_waiter); }
    bool isResolved() const { return m_value.has_value(); }

    void resolve(T value)
    {
        m_value.emplace(std::move(value));
        if (auto waiter = std::exchange(m_waiter, nullptr)) {
            PendingAnswers::forget(this);
            waiter.resume();
        }
    }

    struct Awaiter
    {
        Deferred *deferred;
        bool await_ready() const noexcept { return deferred->m_value.has_value(); }
        void await_suspend(std::coroutine_handle<> handle)
        {
            deferred->m_waiter = handle;
            PendingAnswers::add(deferred, [d = deferred] { d->resolve(std::move(d->m_answerWhenLeft)); });
        }
        T await_resume() { return std::move(*deferred->m_value); }
    };
    Awaiter operator co_await() { return {this}; }

private:
    T m_answerWhenLeft;
    std::optional<T> m_value;
    std::coroutine_handle<> m_waiter;
};

// The coroutine a fake returns: it keeps the Deferred alive while it waits.
template <typename T>
QCoro::Task<T> awaitDeferred(std::shared_ptr<Deferred<T>> deferred)
{
    T value = co_await *deferred;
    co_return value;
}
