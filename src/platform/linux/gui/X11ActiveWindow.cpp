/*
 * Reads and changes the active window of an X11 desktop over a connection of its own. Each public
 * call sets one deadline, kAnswerLimit from its start, and every wait in it shares that deadline.
 * ready() makes the atom and the clock window once, on first use. otherProgramsWindow reads the
 * root's property. activate sends a client message stamped with the server's time from serverTime,
 * and letGo gives the focus to PointerRoot if this application's window still has it. The
 * constructor connects only under Qt's xcb platform; otherwise the connection stays null, and
 * every call returns nothing or false.
 */
#include "platform/linux/gui/X11ActiveWindow.h"

#include "platform/linux/XcbTimedWait.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

bool isOurs(DesktopActiveWindow::Id window)
{
    const QList<QWindow *> windows = QGuiApplication::allWindows();
    // Only windows that already have a native window are compared, so asking for winId() here
    // never creates one.
    return std::any_of(windows.begin(), windows.end(), [window](const QWindow *w) { return w->handle() && w->winId() == window; });
}

bool isOnX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
} // namespace

X11ActiveWindow::X11ActiveWindow()
{
    if (isOnX11())
        m_display.connect();
}

X11ActiveWindow::~X11ActiveWindow()
{
    if (m_clock != XCB_NONE && m_display.get()) {
        xcb_destroy_window(m_display.get(), m_clock);
        // Flushed so that the destroy request is sent before the connection member is closed.
        xcb_flush(m_display.get());
    }
}

bool X11ActiveWindow::ready(Clock::time_point deadline)
{
    xcb_connection_t *c = m_display.get();
    if (!c || xcb_connection_has_error(c))
        return false; // the display went (Qt's own connection goes with it): not made again
    // only_if_exists is 0, so the atom is made if missing. If there is no answer by the deadline,
    // the next call tries again.
    if (m_activeWindowAtom == XCB_ATOM_NONE) {
        static const char name[] = "_NET_ACTIVE_WINDOW";
        const auto atom = Xcb::replyBy<xcb_intern_atom_reply_t>(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name).sequence, deadline);
        if (!atom)
            return false;
        m_activeWindowAtom = atom->atom;
    }
    if (m_clock == XCB_NONE) {
        m_clock = xcb_generate_id(c);
        // The values follow the order of the mask bits: override-redirect first, then the event
        // mask.
        const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE}; // override-redirect: no window manager looks at it
        // A 1×1 input-only window at -1,-1. It is never mapped and only its property changes are
        // used.
        xcb_create_window(c, 0, m_clock, m_display.screen()->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    }
    return true;
}

std::optional<DesktopActiveWindow::Id> X11ActiveWindow::otherProgramsWindow()
{
    // One deadline covers ready() and the property read together.
    const auto deadline = Clock::now() + kAnswerLimit;
    if (!ready(deadline))
        return std::nullopt;
    xcb_connection_t *c = m_display.get();
    const auto reply = Xcb::replyBy<xcb_get_property_reply_t>(
        c, xcb_get_property(c, 0, m_display.screen()->root, m_activeWindowAtom, XCB_ATOM_WINDOW, 0, 1).sequence, deadline);
    // Type and length are checked before four bytes are copied out.
    if (!reply || reply->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(reply.get()) < int(sizeof(xcb_window_t)))
        return std::nullopt;
    xcb_window_t window = XCB_NONE;
    std::memcpy(&window, xcb_get_property_value(reply.get()), sizeof(window));
    // None, or one of this application's windows, is reported as no other program's window.
    if (window == XCB_NONE || isOurs(window))
        return std::nullopt;
    return window;
}

std::optional<xcb_timestamp_t> X11ActiveWindow::serverTime(Clock::time_point deadline)
{
    xcb_connection_t *c = m_display.get();
    // Appending nothing changes nothing, but the server still reports the change with its time.
    xcb_change_property(c, XCB_PROP_MODE_APPEND, m_clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    const auto event = Xcb::eventBy(c, [this](const xcb_generic_event_t &e) {
        // Masking with 0x7f clears the bit that marks events sent by SendEvent. Events from other
        // windows are skipped and dropped.
        return (e.response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t &>(e).window == m_clock;
    }, deadline);
    if (!event)
        return std::nullopt;
    return reinterpret_cast<const xcb_property_notify_event_t *>(event.get())->time;
}

bool X11ActiveWindow::activate(Id window)
{
    const auto deadline = Clock::now() + kAnswerLimit;
    // Ids that do not fit in X's 32 bits and this application's own windows are refused before any
    // request is sent.
    if (window == XCB_NONE || window > 0xFFFFFFFFu || isOurs(window) || !ready(deadline))
        return false;
    xcb_connection_t *c = m_display.get();
    const auto target = xcb_window_t(window);
    // Gone or no longer shown (closed, or minimised since): not brought back.
    const auto attributes = Xcb::replyBy<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, target).sequence, deadline);
    // VIEWABLE means the window and all its ancestors are mapped.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    const std::optional<xcb_timestamp_t> now = serverTime(deadline);
    if (!now)
        return false;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = m_activeWindowAtom;
    message.data.data32[0] = 2; // the source: a pager, which acts for the user (no focus-stealing check)
    message.data.data32[1] = *now;
    message.data.data32[2] = XCB_NONE; // the requester's own active window: none
    // Sent to the root with the substructure masks, where the window manager receives it.
    xcb_send_event(c, 0, m_display.screen()->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
    return true;
}

bool X11ActiveWindow::letGo(Id window)
{
    const auto deadline = Clock::now() + kAnswerLimit;
    // letGo works only on this application's own windows, the opposite of activate.
    if (window == XCB_NONE || window > 0xFFFFFFFFu || !isOurs(window) || !ready(deadline))
        return false;
    xcb_connection_t *c = m_display.get();
    // Asked as of the time it is seen to have the keyboard: should another window take it after
    // that, the server keeps it there.
    const std::optional<xcb_timestamp_t> now = serverTime(deadline);
    if (!now)
        return false;
    const auto focus = Xcb::replyBy<xcb_get_input_focus_reply_t>(c, xcb_get_input_focus(c).sequence, deadline);
    // Nothing is done when another window already has the keyboard.
    if (!focus || focus->focus != xcb_window_t(window))
        return false;
    // With PointerRoot, keyboard input then follows whichever window is under the pointer.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, *now);
    xcb_flush(c);
    return true;
}
