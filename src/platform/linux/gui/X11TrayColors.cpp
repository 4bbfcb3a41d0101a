/*
 * Reads the tray host's foreground colour from the _NET_SYSTEM_TRAY_COLORS property of the window
 * that owns the tray selection, on Qt's X connection. Each call interns both atoms and asks for
 * the owner afresh, and any step that finds nothing gives no colour.
 */
#include "platform/linux/gui/X11TrayColors.h"

#include "platform/linux/XcbSupport.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace X11TrayColors {

std::optional<TrayColor> foreground()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return std::nullopt;
    // The tray host owns the selection _NET_SYSTEM_TRAY_S<screen> (the first screen here) and keeps
    // its properties on the owning window.
    const xcb_atom_t selection = Xcb::internAtom(connection, "_NET_SYSTEM_TRAY_S0");
    const xcb_atom_t colors = Xcb::internAtom(connection, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colors == XCB_ATOM_NONE)
        return std::nullopt;
    const auto owner = Xcb::owned(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    // The property is requested as CARDINAL values, and whatever foregroundFromProperty makes of
    // it, colour or none, is returned as is.
    return TrayColors::foregroundFromProperty(Xcb::property(connection, owner->owner, colors, XCB_ATOM_CARDINAL));
}

} // namespace X11TrayColors
