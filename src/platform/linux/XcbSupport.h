#pragma once

// Small owners and look-ups shared by the xcb code of the Linux platform.

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace Xcb {

// Replies and events from xcb are malloc'ed and freed with free().
struct FreeDeleter
{
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Takes ownership of a reply: auto reply = Xcb::owned(xcb_..._reply(c, cookie, nullptr));
template <typename T> Reply<T> owned(T *reply) { return Reply<T>(reply); }

struct Disconnect
{
    void operator()(xcb_connection_t *c) const { xcb_disconnect(c); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// The atom of that name; XCB_ATOM_NONE when it does not exist yet and onlyIfExists is set, or on error.
inline xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists = true)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

inline QString atomName(xcb_connection_t *c, xcb_atom_t atom)
{
    Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

// A window property's raw bytes (up to 256 KiB); empty when absent or of another type.
// Pass XCB_ATOM_ANY as type to accept any type.
inline QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    if (name == XCB_ATOM_NONE)
        return {};
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 1 << 16), nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    // The value length is already in bytes, whatever the property's format.
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                      xcb_get_property_value_length(reply.get()));
}

} // namespace Xcb
