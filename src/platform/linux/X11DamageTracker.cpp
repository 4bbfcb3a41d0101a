/*
 * Keeps a Damage object on the root window and an XFixes region on one connection, and on each
 * take moves the damage gathered so far into that region and reads back its rectangles. create
 * checks both extension versions and then makes the two server objects; the move constructor hands
 * them over by clearing the source's connection. The destructor frees them only while a connection
 * is still held.
 */
#include "platform/linux/X11DamageTracker.h"

#include "platform/linux/XcbSupport.h"

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include <cstdlib>

std::optional<X11DamageTracker> X11DamageTracker::create(xcb_connection_t *connection, xcb_window_t root)
{
    // Both extensions must be told our version before their first other request.
    const auto fixes = Xcb::owned(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
    // Version 4.0 is asked for, but any XFixes of major version 2 or more is accepted.
    if (!fixes || fixes->major_version < 2)
        return std::nullopt;
    const auto damage = Xcb::owned(
        xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1), nullptr));
    if (!damage)
        return std::nullopt;
    // Both ids are taken from the connection before the checked request, so they stay unused if
    // creating the damage fails.
    const uint32_t damageId = xcb_generate_id(connection);
    const uint32_t regionId = xcb_generate_id(connection);
    // Non-empty level: at most one event until the damage is taken, so events never pile up.
    xcb_generic_error_t *error = xcb_request_check(
        connection, xcb_damage_create_checked(connection, damageId, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
    if (error) {
        std::free(error);
        return std::nullopt;
    }
    // The region starts with no rectangles and is only ever filled by the subtract in take.
    xcb_xfixes_create_region(connection, regionId, 0, nullptr);
    return X11DamageTracker(connection, damageId, regionId);
}

X11DamageTracker::X11DamageTracker(X11DamageTracker &&other) noexcept
    : m_connection(other.m_connection), m_damage(other.m_damage), m_region(other.m_region)
{
    // With the connection cleared, the moved-from object's destructor sends nothing, so the two
    // ids are destroyed once.
    other.m_connection = nullptr;
}

X11DamageTracker::~X11DamageTracker()
{
    if (!m_connection)
        return;
    xcb_damage_destroy(m_connection, m_damage);
    xcb_xfixes_destroy_region(m_connection, m_region);
    // Neither destroy request waits for a reply, so without the flush they could stay in the
    // output buffer.
    xcb_flush(m_connection);
}

std::optional<std::vector<QRect>> X11DamageTracker::take()
{
    // The notification events only say that something changed; the region says what.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
    // With no repair region, the whole damage goes into m_region and the damage is emptied, which
    // lets the non-empty level report again.
    xcb_damage_subtract(m_connection, m_damage, XCB_NONE, m_region);
    const auto fetched = Xcb::owned(
        xcb_xfixes_fetch_region_reply(m_connection, xcb_xfixes_fetch_region(m_connection, m_region), nullptr));
    // The damage was already subtracted, so a failed fetch loses those changes.
    if (!fetched)
        return std::nullopt;
    std::vector<QRect> rects;
    const xcb_rectangle_t *list = xcb_xfixes_fetch_region_rectangles(fetched.get());
    const int count = xcb_xfixes_fetch_region_rectangles_length(fetched.get());
    rects.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        rects.emplace_back(list[i].x, list[i].y, list[i].width, list[i].height);
    return rects;
}
