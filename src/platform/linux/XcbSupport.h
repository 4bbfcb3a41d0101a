#pragma once

// Small owners and look-ups shared by the xcb code of the Linux platform.

#include <xcb/xcb.h>

#include <QByteArray>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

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

// A connection of its own to the default display, made on first use and made again once it broke.
class DisplayConnection
{
public:
    // True while there is a working connection.
    bool connect()
    {
        if (m_connection && !xcb_connection_has_error(m_connection.get()))
            return true;
        int screenNumber = 0;
        m_connection.reset(xcb_connect(nullptr, &screenNumber));
        m_screen = nullptr;
        if (xcb_connection_has_error(m_connection.get()))
            return false;
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
        for (int i = 0; i < screenNumber && roots.rem; ++i)
            xcb_screen_next(&roots);
        m_screen = roots.data;
        return m_screen != nullptr;
    }
    xcb_connection_t *get() const { return m_connection.get(); }
    // The display's default screen (its root window and size); null while not connected.
    const xcb_screen_t *screen() const { return m_screen; }

private:
    Connection m_connection;
    const xcb_screen_t *m_screen = nullptr;
};

// The atom of that name; XCB_ATOM_NONE when it does not exist yet and onlyIfExists is set, or on error.
inline xcb_atom_t internAtom(xcb_connection_t *c, const char *name, bool onlyIfExists = true)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atoms of those names, in order, asked for together in one round trip; XCB_ATOM_NONE for a
// name that does not exist yet (when onlyIfExists is set) or on error.
inline std::vector<xcb_atom_t> internAtoms(xcb_connection_t *c, std::initializer_list<const char *> names,
                                           bool onlyIfExists = true)
{
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const char *name : names)
        cookies.push_back(xcb_intern_atom(c, onlyIfExists ? 1 : 0, uint16_t(std::strlen(name)), name));
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(cookies.size());
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
        atoms.push_back(reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE));
    }
    return atoms;
}

inline QString atomName(xcb_connection_t *c, xcb_atom_t atom)
{
    Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply)
        return {};
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

// A window property asked for now and read later with take(), so that many requests share one
// round trip. Every one sent must be taken (its answer stays queued in the connection until then).
// Pass XCB_ATOM_ANY as type to accept any type.
class PendingProperty
{
public:
    PendingProperty() = default;
    PendingProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        if (name == XCB_ATOM_NONE)
            return;
        m_cookie = xcb_get_property(c, 0, window, name, type, 0, 1 << 16);
        m_sent = true;
    }

    // The raw bytes (up to 256 KiB); empty when absent, of another type or the window is gone.
    QByteArray take(xcb_connection_t *c)
    {
        if (!m_sent)
            return {};
        m_sent = false;
        xcb_generic_error_t *error = nullptr;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, m_cookie, &error));
        std::free(error);
        if (!reply || reply->type == XCB_ATOM_NONE)
            return {};
        // The value length is already in bytes, whatever the property's format.
        return QByteArray(static_cast<const char *>(xcb_get_property_value(reply.get())),
                          xcb_get_property_value_length(reply.get()));
    }

private:
    xcb_get_property_cookie_t m_cookie{};
    bool m_sent = false;
};

// A window property's raw bytes (up to 256 KiB); empty when absent or of another type.
// Pass XCB_ATOM_ANY as type to accept any type.
inline QByteArray property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    return PendingProperty(c, window, name, type).take(c);
}

} // namespace Xcb
