#pragma once

#include "common/TimerSource.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <vector>

// A TimerSource on a manual clock: nothing fires until advance() moves the clock; due timers
// then fire in time order (equal times in the order they were scheduled), each at its own time.
class ManualTimerSource final : public TimerSource
{
public:
    ManualTimerSource();
    ~ManualTimerSource() override;

    std::unique_ptr<TimerHandle> repeating(std::chrono::milliseconds interval, std::function<void()> tick) override;
    void singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> action) override;

    // Moves the clock forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const { return m_now; }
    // Timers still scheduled (repeating ones not cancelled, single shots not yet fired).
    int pendingCount() const;

private:
    struct Entry
    {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval; // zero for a single shot
        quint64 order;
        std::function<void()> action;
        bool hasContext = false;
        QPointer<QObject> context;
        bool cancelled = false;
    };
    class Handle;

    std::shared_ptr<Entry> add(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                               std::function<void()> action);

    std::chrono::milliseconds m_now{0};
    quint64 m_nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};
