/*
 * Reads the system tray host's foreground colour from X11. The host's window is found as the owner
 * of the tray selection for the first screen, its colour property is read as CARDINALs, and the
 * first three values become a colour with 16 bits per channel. Every missing piece yields no
 * colour: no X11 application, no atom, no owner, or a short or out-of-range property.
 */
#include "platform/TrayColors.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include "platform/linux/XcbSupport.h"

#include <cstdint>
#include <cstring>

namespace TrayColors {

std::optional<QColor> foregroundFromProperty(const QByteArray &value)
{
    constexpr qsizetype components = 3;
    // At least three 32-bit values are needed; any values after the first three are ignored.
    if (value.size() < qsizetype(components * sizeof(uint32_t)))
        return std::nullopt;
    uint32_t rgb[components];
    std::memcpy(rgb, value.constData(), sizeof(rgb));
    for (const uint32_t c : rgb) {
        if (c > 0xffff)
            return std::nullopt; // not a colour of this format
    }
    // Each value is one 16-bit channel and alpha stays opaque, so three values of 0xffff give
    // opaque white.
    return QColor::fromRgba64(quint16(rgb[0]), quint16(rgb[1]), quint16(rgb[2]));
}

std::optional<QColor> foreground()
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
    // An unowned selection means no tray host is running, and there is then no window to read
    // from.
    const auto owner = Xcb::owned(xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    if (!owner || owner->owner == XCB_NONE)
        return std::nullopt;
    return foregroundFromProperty(Xcb::property(connection, owner->owner, colors, XCB_ATOM_CARDINAL));
}

} // namespace TrayColors
