/*
 * Acts as another X client holding a key chord. The constructor opens a display connection of its
 * own and grabs each keycode of the chord on the root window under every lock combination.
 * release() ungrabs everything on that root and waits for the display to confirm. receivesPress()
 * drains this connection's events and counts key presses. Once the connection has an error, each
 * method does nothing or reports false.
 */
#include "support/OtherClientKeyGrab.h"

#include "platform/linux/gui/X11KeyMapping.h"
#include "platform/linux/XcbSupport.h"

#include <QTest>

// With a null display name, xcb connects to the display named by DISPLAY.
OtherClientKeyGrab::OtherClientKeyGrab(const KeyChord &chord) : m_connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(m_connection))
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_root = root;
    const auto masks = X11KeyMapping::readModifierMasks(m_connection);
    const uint16_t modifiers = X11KeyMapping::modifierBits(chord.modifiers(), masks);
    const auto codes = X11KeyMapping::keycodesFor(m_connection, X11KeyMapping::keysymFor(chord.key()));
    // Starts true only when the key maps to at least one keycode. Any refused grab below clears
    // it.
    m_holds = !codes.empty();
    for (xcb_keycode_t code : codes) {
        for (uint16_t lock : X11KeyMapping::lockCombinations(masks)) {
            // Checked, so the error for a grab the display refuses can be collected at once. The
            // asynchronous modes keep the keyboard from freezing.
            const auto cookie = xcb_grab_key_checked(m_connection, 1, root, uint16_t(modifiers | lock), code,
                                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (Xcb::Reply<xcb_generic_error_t> error{xcb_request_check(m_connection, cookie)})
                m_holds = false;
        }
    }
}

void OtherClientKeyGrab::release()
{
    if (xcb_connection_has_error(m_connection))
        return;
    // Every key with every modifier: checked, so the display has let go when this returns.
    const auto cookie = xcb_ungrab_key_checked(m_connection, XCB_GRAB_ANY, m_root, XCB_MOD_MASK_ANY);
    Xcb::Reply<xcb_generic_error_t> error{xcb_request_check(m_connection, cookie)};
    m_holds = false;
}

bool OtherClientKeyGrab::receivesPress(int timeoutMs)
{
    if (xcb_connection_has_error(m_connection))
        return false;
    const bool pressed = QTest::qWaitFor([this] {
        while (const auto event = Xcb::owned(xcb_poll_for_event(m_connection))) {
            // Masking with 0x7f clears the bit that marks events sent through SendEvent, so those
            // presses count too.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
                ++m_presses;
        }
        return m_presses > 0;
    }, timeoutMs);
    // Each call consumes one press, so further presses stay counted for the next call.
    if (pressed)
        --m_presses;
    return pressed;
}

OtherClientKeyGrab::~OtherClientKeyGrab()
{
    // Closing the connection lets every grab go.
    xcb_disconnect(m_connection);
}
