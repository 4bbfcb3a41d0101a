#pragma once

#include "common/CancellationToken.h"

#include <QFutureWatcher>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Awaitables for main-thread coroutines (QCoro::Task). Each resumes its coroutine through a
// queued call on the main thread, never from inside the signal that completed it, so the
// continuation may delete the reply or its sender. Each is cancelled by its token: the awaiting
// coroutine then resumes at once with a "cancelled" answer.
//
//   const Async::Outcome outcome = co_await Async::finished(reply, token);
//   if (outcome == Async::Outcome::cancelled) co_return ...;
//   const bool slept = co_await Async::sleep(wait, token);             // false: cancelled
//   auto work = [] { return heavy(); };
//   std::optional<R> r = co_await Async::inWorker(token, std::move(work));
//
// Name every awaited result before using it, and every argument before passing it, as above:
// g++ 12 frees or corrupts the coroutine frame when a co_await sits inside a larger expression (a
// comparison, a condition, an argument, a dereference, a co_return) or takes a temporary argument
// (a literal converted, a braced value, a call's result).
namespace Async {

enum class Outcome { completed, cancelled };

namespace detail {
// The resume side shared by the awaitables: fires once, queued, then deletes its relay object.
class Resumer
{
public:
    explicit Resumer(std::coroutine_handle<> handle) : m_relay(new QObject), m_handle(handle) {}
    QObject *relay() const { return m_relay; }

    // Queued: runs on the relay's (main) thread after the current signal has returned.
    template <typename Signal, typename Sender, typename Effect>
    void on(Sender *sender, Signal signal, Effect effect, const std::shared_ptr<Resumer> &self)
    {
        QObject::connect(sender, signal, m_relay, [self, effect] { self->fire(effect); }, Qt::QueuedConnection);
    }

    template <typename Effect>
    void fire(Effect effect)
    {
        if (m_fired)
            return;
        m_fired = true;
        effect();
        m_relay->deleteLater();
        m_handle.resume();
    }

private:
    QObject *m_relay;
    std::coroutine_handle<> m_handle;
    bool m_fired = false;
};
} // namespace detail

// Waits until the reply finishes. Cancelling the token aborts the reply and answers
// Outcome::cancelled; a reply that ends any other way (including QNetworkRequest's own
// transfer timeout, which Qt reports as OperationCanceledError) answers Outcome::completed.
class ReplyAwaiter
{
public:
    ReplyAwaiter(QNetworkReply *reply, CancellationToken token) : m_reply(reply), m_token(std::move(token)) {}

    bool await_ready() const noexcept { return m_token.isCancelled() || !m_reply || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumer = std::make_shared<detail::Resumer>(handle);
        QNetworkReply *reply = m_reply;
        resumer->on(reply, &QNetworkReply::finished, [] {}, resumer);
        resumer->on(reply, &QObject::destroyed, [] {}, resumer);
        resumer->on(m_token.notifier(), &CancellationNotifier::cancelled, [] {}, resumer);
        // Abort at once on cancel (the resume itself stays queued).
        QObject::connect(m_token.notifier(), &CancellationNotifier::cancelled, resumer->relay(),
                         [target = m_reply] {
                             if (target && !target->isFinished())
                                 target->abort();
                         });
    }
    Outcome await_resume()
    {
        if (m_token.isCancelled()) {
            if (m_reply && !m_reply->isFinished())
                m_reply->abort();
            return Outcome::cancelled;
        }
        return Outcome::completed;
    }

private:
    QPointer<QNetworkReply> m_reply;
    CancellationToken m_token;
};

inline ReplyAwaiter finished(QNetworkReply *reply, CancellationToken token) { return {reply, std::move(token)}; }

// Waits for a duration; answers true when it elapsed, false when the token was cancelled.
class SleepAwaiter
{
public:
    SleepAwaiter(std::chrono::milliseconds duration, CancellationToken token)
        : m_duration(duration), m_token(std::move(token))
    {
    }

    bool await_ready() const noexcept { return m_token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumer = std::make_shared<detail::Resumer>(handle);
        auto *timer = new QTimer(resumer->relay());
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        resumer->on(timer, &QTimer::timeout, [this] { m_elapsed = true; }, resumer);
        resumer->on(m_token.notifier(), &CancellationNotifier::cancelled, [] {}, resumer);
        timer->start(m_duration);
    }
    bool await_resume() const noexcept { return m_elapsed && !m_token.isCancelled(); }

private:
    std::chrono::milliseconds m_duration;
    CancellationToken m_token;
    bool m_elapsed = false;
};

inline SleepAwaiter sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    return {duration, std::move(token)};
}

// Runs work on the global thread pool and answers its result, or none when the token was
// cancelled first. Cancelling does not stop the work itself (it may poll token.isCancelled());
// its result is then dropped. The work must not throw and must not touch main-thread objects.
template <typename Work>
class WorkerAwaiter
{
public:
    using Value = std::invoke_result_t<Work>;
    static_assert(!std::is_void_v<Value>, "the work must return a value");

    WorkerAwaiter(CancellationToken token, Work work) : m_token(std::move(token)), m_work(std::move(work)) {}

    bool await_ready() const noexcept { return m_token.isCancelled(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto resumer = std::make_shared<detail::Resumer>(handle);
        auto *watcher = new QFutureWatcher<Value>(resumer->relay());
        resumer->on(watcher, &QFutureWatcherBase::finished, [this, watcher] {
            if (!m_token.isCancelled())
                m_result.emplace(watcher->future().takeResult());
        }, resumer);
        resumer->on(m_token.notifier(), &CancellationNotifier::cancelled, [] {}, resumer);
        watcher->setFuture(QtConcurrent::run(std::move(m_work)));
    }
    std::optional<Value> await_resume() { return std::move(m_result); }

private:
    CancellationToken m_token;
    Work m_work;
    std::optional<Value> m_result;
};

template <typename Work>
WorkerAwaiter<std::decay_t<Work>> inWorker(CancellationToken token, Work &&work)
{
    return {std::move(token), std::forward<Work>(work)};
}

} // namespace Async
