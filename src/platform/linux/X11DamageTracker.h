#pragma once

#include <xcb/xcb.h>

#include <QRect>

#include <optional>
#include <vector>

// What changed on the root window since the last look, from the X Damage extension. One tracker
// per connection, used by one thread.
class X11DamageTracker
{
public:
    // None when the server has no Damage (or XFixes 2) extension. The connection must outlive it.
    static std::optional<X11DamageTracker> create(xcb_connection_t *connection, xcb_window_t root);
    X11DamageTracker(X11DamageTracker &&other) noexcept;
    X11DamageTracker &operator=(X11DamageTracker &&) = delete;
    ~X11DamageTracker();

    // The rectangles (root coordinates, not overlapping) drawn to since the last call, which
    // starts afresh; none when the connection broke.
    std::optional<std::vector<QRect>> take();

private:
    X11DamageTracker(xcb_connection_t *connection, uint32_t damage, uint32_t region)
        : m_connection(connection), m_damage(damage), m_region(region)
    {
    }

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_damage = 0;
    uint32_t m_region = 0;
};
