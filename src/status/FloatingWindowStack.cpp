/*
 * Keeps one process-wide list of always-on-top windows with their levels and raises them in level
 * order, so the highest level is raised last.
 */
#include "status/FloatingWindowStack.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace FloatingWindowStack {
namespace {
struct Entry
{
    QPointer<QWidget> window;
    Level level;
};

std::vector<Entry> &entries()
{
    static std::vector<Entry> list;
    return list;
}
} // namespace

void add(QWidget *window, Level level)
{
    auto &list = entries();
    // Destroyed windows are pruned, and an earlier entry for the same window is dropped, so adding
    // it again moves it to the new level.
    std::erase_if(list, [window](const Entry &e) { return e.window.isNull() || e.window == window; });
    list.push_back({window, level});
}

void orderFront(QWidget *window)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    auto &list = entries();
    std::erase_if(list, [](const Entry &e) { return e.window.isNull(); });
    // Stable and ascending: equal levels keep the order they were added in, and the pill (4) is
    // raised after the overlay (3).
    std::stable_sort(list.begin(), list.end(), [](const Entry &a, const Entry &b) { return int(a.level) < int(b.level); });
    bool known = false;
    for (const Entry &e : list) {
        known = known || e.window == window;
        if (e.window->isVisible())
            e.window->raise();
    }
    if (!known)
        window->raise();
}
} // namespace FloatingWindowStack
