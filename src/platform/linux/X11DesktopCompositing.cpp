/*
 * Tells whether a compositing manager runs on Qt's X display by asking whether anyone owns the
 * compositing selection of the first screen. A value set for testing answers instead. Without Qt's
 * X11 connection the answer is true.
 */
#include "platform/DesktopCompositing.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include "platform/linux/XcbSupport.h"

#include <cstdlib>
#include <memory>

namespace DesktopCompositing {
namespace {
std::optional<bool> &override()
{
    // A function-local static, so it exists on first use; empty means no override.
    static std::optional<bool> value;
    return value;
}
} // namespace

bool isActive()
{
    if (override())
        return *override();
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (the first screen here).
    const xcb_atom_t selection = Xcb::internAtom(connection, "_NET_WM_CM_S0", false);
    // No atom can be had, so nobody can own that selection.
    if (selection == XCB_ATOM_NONE)
        return false;
    Xcb::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return owner && owner->owner != XCB_NONE;
}

void setOverrideForTesting(std::optional<bool> active)
{
    override() = active;
}
} // namespace DesktopCompositing
