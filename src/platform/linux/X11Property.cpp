#include "platform/linux/X11Property.h"

#include <cstdlib>
#include <memory>

QByteArray X11Property::read(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    // long_length counts 32-bit units: 1 << 16 of them is 256 KiB.
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, name, type, 0, 1 << 16), nullptr),
        &std::free);
    if (!reply || reply->type == XCB_ATOM_NONE || (type != XCB_ATOM_ANY && reply->type != type))
        return {};
    // The value length is already in bytes, whatever the property's format.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}
