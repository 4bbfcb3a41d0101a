/*
 * Keeps scheduled callbacks as shared entries in one list and fires them from advance() by due
 * time, then by scheduling order. repeating() returns a Handle that marks its entry cancelled when
 * destroyed. A single shot is marked cancelled once fired, and is also dropped when its context
 * object is gone. Marked entries stay in the list until the next pass of advance() erases them.
 */
#include "support/ManualTimerSource.h"

#include <algorithm>

class ManualTimerSource::Handle final : public TimerHandle
{
public:
    explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
    // The entry is shared with the list, so destroying the handle only sets the flag; advance()
    // erases the entry later.
    ~Handle() override { m_entry->cancelled = true; }

private:
    std::shared_ptr<Entry> m_entry;
};

ManualTimerSource::ManualTimerSource() = default;
ManualTimerSource::~ManualTimerSource() = default;

std::shared_ptr<ManualTimerSource::Entry> ManualTimerSource::add(std::chrono::milliseconds delay,
                                                                 std::chrono::milliseconds interval,
                                                                 std::function<void()> action)
{
    auto entry = std::make_shared<Entry>();
    entry->due = m_now + delay;
    entry->interval = interval;
    // Breaks ties between timers due at the same time: the one scheduled earlier fires first.
    entry->order = m_nextOrder++;
    entry->action = std::move(action);
    m_entries.push_back(entry);
    return entry;
}

std::unique_ptr<TimerHandle> ManualTimerSource::repeating(std::chrono::milliseconds interval,
                                                          std::function<void()> tick)
{
    return std::make_unique<Handle>(add(interval, interval, std::move(tick)));
}

void ManualTimerSource::singleShot(std::chrono::milliseconds delay, QObject *context, std::function<void()> action)
{
    auto entry = add(delay, std::chrono::milliseconds(0), std::move(action));
    // hasContext tells a null context apart from a destroyed one, since the QPointer reads null in
    // both cases.
    entry->hasContext = context != nullptr;
    entry->context = context;
}

void ManualTimerSource::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds target = m_now + by;
    for (;;) {
        // Erases entries on every pass, so a timer that an action cancels or whose context it
        // destroys does not fire afterwards.
        std::erase_if(m_entries, [](const auto &e) { return e->cancelled || (e->hasContext && !e->context); });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) {
            return a->due != b->due ? a->due < b->due : a->order < b->order;
        });
        if (next == m_entries.end() || (*next)->due > target)
            break;
        std::shared_ptr<Entry> entry = *next;
        // The clock moves to this entry's own due time before the action runs, so now() inside the
        // action reads that time.
        m_now = entry->due;
        if (entry->interval.count() > 0) {
            // A repeating timer is rescheduled with a fresh order before its action runs. Example:
            // an interval of 100 ms with advance(250) fires at 100 and 200, and leaves the timer
            // due at 300.
            entry->due += entry->interval;
            entry->order = m_nextOrder++;
        } else {
            entry->cancelled = true;
        }
        // A copy: the action may cancel its own timer, which must not destroy the running function.
        std::function<void()> action = entry->action;
        action();
    }
    // The clock ends at the target even when the last timer fired earlier.
    m_now = target;
}

int ManualTimerSource::pendingCount() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto &e) { return !e->cancelled && (!e->hasContext || e->context); }));
}
