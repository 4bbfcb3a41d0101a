/*
 * Watches, on its own X connection, the _NET_ACTIVE_WINDOW client messages that clients send to
 * the root window. The constructor subscribes that connection to the root's substructure events
 * and records whether this worked. upTo() then drains the queued events in a loop and collects the
 * windows named until the one asked for appears.
 */
#include "support/ActivationRequests.h"

#include "platform/linux/XcbSupport.h"

#include <QTest>

ActivationRequests::ActivationRequests() : m_connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(m_connection))
        return;
    m_activeWindow = Xcb::internAtom(m_connection, "_NET_ACTIVE_WINDOW", false);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    // Client messages sent to the root with the substructure mask also reach clients that select
    // this mask.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    const auto cookie = xcb_change_window_attributes_checked(m_connection, root, XCB_CW_EVENT_MASK, &mask);
    // True only when the atom exists and the mask change caused no error. Otherwise upTo() returns
    // an empty list at once.
    m_listens = m_activeWindow != XCB_ATOM_NONE && !Xcb::Reply<xcb_generic_error_t>(xcb_request_check(m_connection, cookie));
}

ActivationRequests::~ActivationRequests()
{
    xcb_disconnect(m_connection);
}

QList<xcb_window_t> ActivationRequests::upTo(xcb_window_t window, int timeoutMs)
{
    QList<xcb_window_t> asked;
    if (!m_listens)
        return asked;
    const bool came = QTest::qWaitFor([&] {
        while (const auto event = Xcb::owned(xcb_poll_for_event(m_connection))) {
            // Masks off the high bit, which marks events sent by other clients, as these messages
            // are.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto *message = reinterpret_cast<const xcb_client_message_event_t *>(event.get());
            if (message->type != m_activeWindow)
                continue;
            asked.append(message->window);
            if (message->window == window)
                return true;
        }
        return false;
    }, timeoutMs);
    // Returns an empty list on timeout even if other windows were seen; the events read are
    // consumed either way.
    return came ? asked : QList<xcb_window_t>();
}
