/*
 * Implements the system TimerSource on QTimer. repeating() wraps a heap-allocated QTimer in a
 * handle whose destruction stops the timer and defers its deletion, while singleShot() hands the
 * call to QTimer::singleShot with its context object.
 */
#include "common/TimerSource.h"

#include <QTimer>

namespace {
class QtTimerHandle final : public TimerHandle
{
public:
    QtTimerHandle(std::chrono::milliseconds interval, std::function<void()> tick) : m_timer(new QTimer)
    {
        m_timer->setInterval(interval);
        // The timer itself is the connection's context, so the tick is dropped once the timer is
        // deleted.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(tick));
        m_timer->start();
    }

    // A tick may cancel its own timer; deleting a QTimer inside its own timeout is not safe.
    ~QtTimerHandle() override
    {
        m_timer->stop();
        m_timer->deleteLater();
    }

private:
    QTimer *m_timer;
};
} // namespace

TimerSource &TimerSource::system()
{
    static SystemTimerSource source;
    return source;
}

std::unique_ptr<TimerHandle> SystemTimerSource::repeating(std::chrono::milliseconds interval, std::function<void()> tick)
{
    return std::make_unique<QtTimerHandle>(interval, std::move(tick));
}

void SystemTimerSource::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)
{
    QTimer::singleShot(delay, context, std::move(action));
}
