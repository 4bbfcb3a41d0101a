#include "platform/linux/XcbTimedWait.h"

#include <xcb/xcbext.h>

#include <poll.h>

namespace Xcb {
namespace {
// Waits until the connection has something to read or the deadline passes; false once it has passed.
bool waitForInput(xcb_connection_t *c, Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || xcb_connection_has_error(c))
        return false;
    pollfd input{xcb_get_file_descriptor(c), POLLIN, 0};
    // Rounded up, so the last wait does not end just short of the deadline and spin.
    poll(&input, 1, int(left.count()) + 1);
    return true;
}
} // namespace

namespace detail {
void *replyBy(xcb_connection_t *c, unsigned int sequence, Deadline deadline)
{
    xcb_flush(c);
    while (true) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error)) {
            std::free(error);
            return reply;
        }
        if (!waitForInput(c, deadline)) {
            xcb_discard_reply(c, sequence);
            return nullptr;
        }
    }
}
} // namespace detail

Reply<xcb_generic_event_t> eventBy(xcb_connection_t *c, const std::function<bool(const xcb_generic_event_t &)> &wanted,
                                   Deadline deadline)
{
    xcb_flush(c);
    while (true) {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            if (wanted(*event))
                return event;
        }
        if (!waitForInput(c, deadline))
            return nullptr;
    }
}

} // namespace Xcb
