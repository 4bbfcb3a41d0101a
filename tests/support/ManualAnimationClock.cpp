#include "support/ManualAnimationClock.h"

#include <QAbstractAnimation>
#include <QCoreApplication>

#include <algorithm>

namespace {
// An endless animation that does nothing.
class Endless final : public QAbstractAnimation
{
public:
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override {}
};
} // namespace

ManualAnimationClock::ManualAnimationClock() : m_keepAlive(std::make_unique<Endless>())
{
    connect(this, &QAnimationDriver::started, this, [this] { m_startedAt = m_now; });
    install();
    m_keepAlive->start();
    // Animations start on queued calls: let them, then take up the time the animation timer
    // counted before this clock ran, so the first frame of any animation is a whole one.
    deliverPosted();
    advance(std::chrono::milliseconds(0));
}

ManualAnimationClock::~ManualAnimationClock()
{
    m_keepAlive->stop();
    // The base class's destructor puts Qt's own timer back.
}

qint64 ManualAnimationClock::elapsed() const
{
    return (m_now - m_startedAt).count();
}

void ManualAnimationClock::deliverPosted()
{
    // Starting an animation posts one call, which posts the next.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

void ManualAnimationClock::advance(std::chrono::milliseconds by)
{
    deliverPosted();
    do {
        const std::chrono::milliseconds step = std::min(by, kFrame);
        m_now += step;
        by -= step;
        QAnimationDriver::advance();
        deliverPosted();
    } while (by.count() > 0);
}
