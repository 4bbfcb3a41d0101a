/*
 * Keeps one process-wide list of registered windows and their levels, with no window listed twice;
 * entries whose window was destroyed are dropped on every add and orderFront. orderFront shows a
 * hidden window without activating it and raises it. It then raises each shown window of a higher
 * level in ascending level order, so the highest level is raised last and ends on top.
 */
#include "widgets/FloatingWindowStack.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <iterator>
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
    std::erase_if(list, [window](const Entry &e) { return e.window.isNull() || e.window == window; });
    list.push_back({window, level});
}

void orderFront(QWidget *window)
{
    if (window->isVisible())
        return;
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->raise();
    auto &list = entries();
    std::erase_if(list, [](const Entry &e) { return e.window.isNull(); });
    const auto own = std::find_if(list.begin(), list.end(), [window](const Entry &e) { return e.window == window; });
    // An unregistered window is shown and raised, but nothing above it is reordered.
    if (own == list.end())
        return;
    std::vector<Entry> above;
    std::copy_if(list.begin(), list.end(), std::back_inserter(above),
                 [&](const Entry &e) { return int(e.level) > int(own->level) && e.window->isVisible(); });
    // A stable sort keeps registration order among windows of the same level.
    std::stable_sort(above.begin(), above.end(), [](const Entry &a, const Entry &b) { return int(a.level) < int(b.level); });
    for (const Entry &e : above)
        e.window->raise();
}
} // namespace FloatingWindowStack
