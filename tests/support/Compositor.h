/*
 * Makes sure a compositing manager runs for a test. compositorRunning asks the X server whether
 * the first screen's compositing selection has an owner. Compositor starts xcompmgr only when none
 * does, lets ready() poll until the selection is owned, and stops only a process it started
 * itself.
 */
#pragma once

#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Whether a compositing manager runs on the display's first screen (it owns _NET_WM_CM_S0).
inline bool compositorRunning()
{
    // Opens a connection of its own to the default display, so it needs no Qt application; a
    // failed connection reports no compositor.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    static const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
    bool owned = false;
    if (atom) {
        xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        // A missing reply and an owner of XCB_NONE both count as not running.
        owned = owner && owner->owner != XCB_NONE;
        free(owner);
        free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

// A compositor for the test: the one already running, else "xcompmgr -n", stopped at the end.
class Compositor
{
public:
    Compositor()
    {
        if (compositorRunning())
            return;
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral("xcompmgr"), {QStringLiteral("-n")});
        m_process->waitForStarted(5000);
    }
    ~Compositor() { stop(); }

    bool ready() const { return QTest::qWaitFor([] { return compositorRunning(); }, 10000); }
    bool startedHere() const { return m_process != nullptr; }
    void stop()
    {
        // Does nothing when the compositor was already running or the process has ended, so an
        // explicit stop() before destruction is not repeated.
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }

private:
    std::unique_ptr<QProcess> m_process;
};
