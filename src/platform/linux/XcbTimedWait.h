#pragma once

// Waiting on the X server with a limit, for a connection of one's own that nothing else reads:
// the server may not answer for a long time while another client holds it (a window manager in
// the middle of a grab), and the main thread must not wait that long.

#include "platform/linux/XcbSupport.h"

#include <chrono>
#include <functional>

namespace Xcb {

using Deadline = std::chrono::steady_clock::time_point;

// The answer to the request `sequence` (a cookie's), waited for until `deadline`; null when the
// request failed or has no answer by then (a late answer is dropped when it comes).
template <typename T> Reply<T> replyBy(xcb_connection_t *c, unsigned int sequence, Deadline deadline);

// The first event that satisfies `wanted`, waited for until `deadline`; null when none came by
// then. Events passed over on the way are dropped.
Reply<xcb_generic_event_t> eventBy(xcb_connection_t *c, const std::function<bool(const xcb_generic_event_t &)> &wanted,
                                   Deadline deadline);

namespace detail {
void *replyBy(xcb_connection_t *c, unsigned int sequence, Deadline deadline);
}

template <typename T> Reply<T> replyBy(xcb_connection_t *c, unsigned int sequence, Deadline deadline)
{
    return Reply<T>(static_cast<T *>(detail::replyBy(c, sequence, deadline)));
}

} // namespace Xcb
