#pragma once

#include <xcb/xcb.h>

#include <QList>

// What every client asks the window manager to activate: the _NET_ACTIVE_WINDOW client messages
// sent to the root window, as a client of its own that listens on the root sees them (the
// messages go to the root's substructure listeners as well as to the window manager).
class ActivationRequests
{
public:
    ActivationRequests();
    ~ActivationRequests();
    ActivationRequests(const ActivationRequests &) = delete;
    ActivationRequests &operator=(const ActivationRequests &) = delete;

    bool listens() const { return m_listens; }
    // The windows asked for since the last call, up to and with the first request for `window`,
    // waited for; empty when no request for it came.
    QList<xcb_window_t> upTo(xcb_window_t window, int timeoutMs = 10000);

private:
    xcb_connection_t *m_connection;
    xcb_atom_t m_activeWindow = XCB_ATOM_NONE;
    bool m_listens = false;
};
