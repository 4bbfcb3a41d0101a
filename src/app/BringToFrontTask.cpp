#include "app/BringToFrontTask.h"

#include "common/TimerSource.h"

#include <QWidget>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

BringToFrontTask::BringToFrontTask(AppWindows &windows, TimerSource &timers, QObject *parent)
    : QObject(parent), m_windows(windows), m_timers(timers)
{
}

void BringToFrontTask::start()
{
    for (QWidget *window : m_windows.visibleTitledWindows())
        m_raised.append({window, m_windows.level(window)});
    // The window the user is typing in stays the key one: made key last, it ends on top and the
    // next key press goes to it, not to another window of Lumko that happened to be listed last.
    std::stable_partition(m_raised.begin(), m_raised.end(), [this](const Raised &raised) { return !m_windows.isKey(raised.window); });
    for (const Raised &raised : std::as_const(m_raised)) {
        m_windows.setLevel(raised.window, AppWindows::Level::floating);
        m_windows.orderFrontRegardless(raised.window);
    }
    m_timers.singleShot(50ms, this, [this] { makeKey(); });
}

void BringToFrontTask::makeKey()
{
    m_windows.activate();
    bool anyKey = false;
    for (const Raised &raised : std::as_const(m_raised)) {
        if (!raised.window)
            continue;
        m_windows.makeKeyAndOrderFront(raised.window);
        anyKey = anyKey || m_windows.isKey(raised.window);
    }
    if (anyKey || m_raised.isEmpty()) {
        finish();
        return;
    }
    connect(&m_windows, &AppWindows::windowBecameKey, this, [this](QWidget *window) {
        if (isRaised(window))
            finish();
    });
    m_timers.singleShot(30s, this, [this] { finish(); });
}

bool BringToFrontTask::isRaised(QWidget *window) const
{
    for (const Raised &raised : m_raised) {
        if (raised.window == window)
            return true;
    }
    return false;
}

void BringToFrontTask::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    // A window whose level someone changed meanwhile keeps that level.
    for (const Raised &raised : std::as_const(m_raised)) {
        if (raised.window && m_windows.level(raised.window) == AppWindows::Level::floating)
            m_windows.setLevel(raised.window, raised.originalLevel);
    }
    // A window put back to its level may be restacked under the others (the window manager's
    // choice): the key one is raised again, so the window that takes the keys is the one seen.
    for (const Raised &raised : std::as_const(m_raised)) {
        if (raised.window && m_windows.isKey(raised.window))
            m_windows.orderFrontRegardless(raised.window);
    }
    deleteLater();
}
