// Opens N real windows (default 600) on the display, waits until the window manager lists them
// all, then times X11WindowList::onScreenWindows (the read the area selector makes on Space, on a
// click and on Return) RUNS times (default 30).
//
//   bench_window_list [N] [RUNS]
// Prints one line: "window-list windows=N listed=M runs=R median_ms=... p95_ms=... max_ms=...".
#include "platform/linux/gui/X11WindowList.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Interns an atom by name, creating it if no client has yet (the 0 passed for only_if_exists). A
// failed request gives a null reply, which becomes XCB_ATOM_NONE. The reply is malloc'd by XCB, so
// it is freed with std::free.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Reads the window manager's stacking list from the root window. The length is in 32-bit units, so
// up to 65536 windows, and the value length comes back in bytes, hence the division by 4. A
// missing property or failed read counts as 0.
size_t listedByWindowManager(xcb_connection_t *c, xcb_window_t root, xcb_atom_t stacking)
{
    xcb_get_property_reply_t *reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, stacking, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
    const size_t count = reply ? size_t(xcb_get_property_value_length(reply)) / 4 : 0;
    std::free(reply);
    return count;
}
} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // std::atoi gives 0 for text that is not a number, which means no windows or no timed runs.
    const int count = argc > 1 ? std::atoi(argv[1]) : 600;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 30;

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t stacking = atom(c, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    // The windows already on the display are counted first, so the wait below looks only for the
    // ones added here.
    const size_t before = listedByWindowManager(c, screen->root, stacking);

    // Windows spread over the screen, each with a title and a class, as applications set them.
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = xcb_generate_id(c);
        const uint32_t values[] = {screen->white_pixel};
        // Positions wrap inside 1100 by 700. For example, i = 30 gives x = 1110 % 1100 = 10 and y
        // = 1590 % 700 = 190.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, int16_t((i * 37) % 1100), int16_t((i * 53) % 700),
                          240, 160, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const std::string title = "bench window " + std::to_string(i);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netName, utf8, 8, uint32_t(title.size()), title.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, uint32_t(title.size()),
                            title.data());
        // WM_CLASS holds the instance and the class, each ending in a null byte. sizeof includes
        // the final one, so 12 bytes are written.
        static const char wmClass[] = "bench\0Bench";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
        xcb_map_window(c, window);
    }
    // The requests are buffered until this flush, and the window manager cannot list windows it
    // has not been sent.
    xcb_flush(c);
    const auto waitUntil = Clock::now() + std::chrono::seconds(120);
    // Polls every 100 ms for up to 120 s. If that runs out, timing goes on anyway and the exit
    // status reports the shortfall.
    while (listedByWindowManager(c, screen->root, stacking) < before + size_t(count) && Clock::now() < waitUntil)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

    X11WindowList list;
    // The first call is left out of the timings.
    size_t listed = list.onScreenWindows().size(); // connects and warms up
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        listed = list.onScreenWindows().size();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // The index is q times the count, rounded down and capped at the last element. With 30 runs,
    // 0.5 gives index 15 and 0.95 gives 28.5, so index 28. An empty list prints 0.
    const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    std::printf("window-list windows=%d listed=%zu runs=%d median_ms=%.2f p95_ms=%.2f max_ms=%.2f\n", count, listed, runs,
                at(0.5), at(0.95), ms.empty() ? 0.0 : ms.back());
    xcb_disconnect(c);
    // Exits with 1 when the list returned fewer windows than were opened.
    return listed >= size_t(count) ? 0 : 1;
}
