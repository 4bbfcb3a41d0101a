#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

namespace X11Property {

// The bytes of a window property of the given type (up to 256 KiB); empty when the property is
// absent, of another type, or the request failed. A 32-bit property gives 4 bytes per item.
QByteArray read(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type);

} // namespace X11Property
