/*
 * Reports whether a compositing manager runs on Qt's X display and signals when that changes.
 * isActive asks the server for the owner of the compositor selection on each call. The constructor
 * installs a native event filter that subscribes through XFixes to owner changes of that selection
 * and emits activeChanged from each matching notify event. The destructor removes the filter from
 * the application before m_filter frees it.
 */
#include "platform/linux/gui/X11DesktopCompositing.h"

#include "platform/linux/XcbSupport.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xfixes.h>

namespace {
xcb_connection_t *displayConnection()
{
    // Null when Qt runs on a platform other than X11 or no application exists; callers then treat
    // X as absent.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A compositing manager owns the selection _NET_WM_CM_S<screen> (the first screen here).
xcb_atom_t compositorSelection(xcb_connection_t *connection)
{
    // Interned once, on the first call's connection; later calls return the stored atom whatever
    // connection they pass.
    static const xcb_atom_t atom = Xcb::internAtom(connection, "_NET_WM_CM_S0", false);
    return atom;
}

// Follows the owner of the compositor's selection through XFixes selection events, which the
// server sends when a compositor takes the selection, and when its window or connection goes.
class SelectionFilter : public QAbstractNativeEventFilter
{
public:
    SelectionFilter(xcb_connection_t *connection, X11DesktopCompositing *watcher) : m_watcher(watcher)
    {
        const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        const xcb_atom_t selection = compositorSelection(connection);
        // Without XFixes or the atom, m_selection stays XCB_ATOM_NONE, so the filter passes every
        // event on and no change is ever signalled.
        if (!xfixes || !xfixes->present || selection == XCB_ATOM_NONE)
            return;
        // The extension answers only clients that said which version they speak.
        Xcb::owned(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_xfixes_select_selection_input(connection, root, selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        xcb_flush(connection);
        // Extension events are numbered from the extension's first_event, so the notify code
        // depends on the server.
        m_notifyType = uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        m_selection = selection;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (m_selection == XCB_ATOM_NONE || eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The high bit marks events another client sent with SendEvent; masking it lets those
        // match too.
        if ((event->response_type & 0x7f) != m_notifyType)
            return false;
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == m_selection && m_watcher)
            emit m_watcher->activeChanged(notify->owner != XCB_NONE);
        return false; // others (the clipboard) may want it too
    }

private:
    QPointer<X11DesktopCompositing> m_watcher;
    uint8_t m_notifyType = 0;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
};
} // namespace

X11DesktopCompositing::X11DesktopCompositing(QObject *parent) : DesktopCompositing(parent)
{
    if (xcb_connection_t *connection = displayConnection()) {
        m_filter = std::make_unique<SelectionFilter>(connection, this);
        QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
    }
}

X11DesktopCompositing::~X11DesktopCompositing()
{
    // The application object may already be gone at teardown; otherwise the filter must leave the
    // application's list before m_filter frees it.
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
}

bool X11DesktopCompositing::isActive() const
{
    xcb_connection_t *connection = displayConnection();
    if (!connection)
        return true;
    const xcb_atom_t selection = compositorSelection(connection);
    if (selection == XCB_ATOM_NONE)
        return false;
    Xcb::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    // A failed request gives a null reply and counts as no compositor.
    return owner && owner->owner != XCB_NONE;
}
