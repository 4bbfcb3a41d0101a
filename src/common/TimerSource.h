#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// A scheduled callback; destroying the handle cancels it.
class TimerHandle
{
public:
    virtual ~TimerHandle() = default;
};

// Where timers come from. Code with timed behaviour (polling, watchdogs, monitoring) takes one,
// so tests can drive it with a manual clock instead of sleeping. Callbacks run on the thread
// that owns the source (the main thread in the application).
class TimerSource
{
public:
    virtual ~TimerSource() = default;

    // The real one, on the Qt event loop of the calling thread's event dispatcher.
    static TimerSource &system();

    // Calls `tick` every `interval` until the returned handle is destroyed.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> repeating(std::chrono::milliseconds interval,
                                                                 std::function<void()> tick) = 0;

    // Calls `action` once after `delay`, unless `context` is destroyed first.
    virtual void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) = 0;
};

// TimerSource over QTimer.
class SystemTimerSource final : public TimerSource
{
public:
    std::unique_ptr<TimerHandle> repeating(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) override;
};
