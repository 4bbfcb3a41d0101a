#pragma once

#include <QAnimationDriver>

#include <chrono>
#include <memory>

class QAbstractAnimation;

// Drives every Qt animation of this thread (QVariantAnimation, QPropertyAnimation, ...) on a
// manual clock while it exists: nothing moves until advance(), which steps the clock in frames,
// so a test sees an animation's values as a function of time whatever the machine's load.
// Make it before the animations start (a fixture's first member) and keep it to the end.
class ManualAnimationClock final : public QAnimationDriver
{
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    ManualAnimationClock();
    ~ManualAnimationClock() override;

    // Moves the clock forward in frames of at most kFrame; animations started on the way (also
    // by another's end) join at the next frame, as on the real timer.
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const { return m_now; }

    qint64 elapsed() const override;

private:
    static void deliverPosted();
    // Runs for the clock's life: the animation timer then never stops, so its time base stays
    // this clock's and never restarts from the wall clock.
    std::unique_ptr<QAbstractAnimation> m_keepAlive;
    std::chrono::milliseconds m_now{0};
    std::chrono::milliseconds m_startedAt{0};
};
