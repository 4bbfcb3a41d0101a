// Measures, from outside the program under test, how long a region overlay takes to appear:
// from the moment it is asked for (the hot key pressed through the X test extension, or the
// peer's command started) until a probe pixel of the screen changes (the overlay's first frame,
// which dims the screen). Escape closes the overlay between two runs.
//
//   bench_selector hotkey N         presses Super+Shift+R N times
//   bench_selector command N CMD... starts CMD N times
// Prints one line: "<label> runs=N median_ms=... p95_ms=... failures=...".
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace {
using Clock = std::chrono::steady_clock;

struct Display
{
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    int width = 0, height = 0;
    xcb_key_symbols_t *symbols = nullptr;

    Display()
    {
        c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            std::fprintf(stderr, "no display\n");
            std::exit(2);
        }
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        width = screen->width_in_pixels;
        height = screen->height_in_pixels;
        symbols = xcb_key_symbols_alloc(c);
    }
    ~Display()
    {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
    }

    // The pixel at (x, y) of the screen as 0xRRGGBB.
    uint32_t pixel(int x, int y)
    {
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(x), int16_t(y), 1, 1, ~0u), nullptr),
            &std::free);
        if (!reply || xcb_get_image_data_length(reply.get()) < 4)
            return 0;
        uint32_t value;
        std::memcpy(&value, xcb_get_image_data(reply.get()), 4);
        return value & 0xFFFFFF;
    }

    xcb_keycode_t keycode(xcb_keysym_t symbol)
    {
        std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(xcb_key_symbols_get_keycode(symbols, symbol), &std::free);
        return codes ? codes.get()[0] : 0;
    }

    void key(xcb_keycode_t code, bool down)
    {
        xcb_test_fake_input(c, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    // Presses the keys in order and releases them in reverse order.
    void chord(const std::vector<xcb_keysym_t> &keys)
    {
        for (xcb_keysym_t k : keys)
            key(keycode(k), true);
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            key(keycode(*it), false);
        xcb_flush(c);
    }
};

bool differs(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return true;
    }
    return false;
}

// Waits until `done` holds, polling every half millisecond; false after the timeout.
template <typename F> bool waitFor(F done, std::chrono::milliseconds timeout)
{
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

void startDetached(const std::vector<std::string> &command)
{
    std::vector<char *> argv;
    for (const std::string &arg : command)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
        std::thread([pid] { int status; waitpid(pid, &status, 0); }).detach();
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}
} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s hotkey N | command N CMD...\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const int runs = std::atoi(argv[2]);
    std::vector<std::string> command(argv + 3, argv + argc);
    Display display;
    // A corner of the screen, away from any hint text in the middle or at the top.
    const int px = 60, py = display.height - 60;
    const uint32_t XK_Super_L = 0xffeb, XK_Shift_L = 0xffe1, XK_r = 0x0072, XK_Escape = 0xff1b;

    std::vector<double> times;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const uint32_t before = display.pixel(px, py);
        const auto t0 = Clock::now();
        if (mode == "hotkey")
            display.chord({XK_Super_L, XK_Shift_L, XK_r});
        else
            startDetached(command);
        const bool shown = waitFor([&] { return differs(display.pixel(px, py), before, 12); }, std::chrono::seconds(10));
        const auto t1 = Clock::now();
        if (shown)
            times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        else
            ++failures;
        // Close it and wait for the screen as it was.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        display.chord({XK_Escape});
        if (!waitFor([&] { return !differs(display.pixel(px, py), before, 2); }, std::chrono::seconds(10))) {
            display.chord({XK_Escape});
            waitFor([&] { return !differs(display.pixel(px, py), before, 2); }, std::chrono::seconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const char *label = mode == "hotkey" ? "lumko" : command.empty() ? "command" : command[0].c_str();
    if (times.empty()) {
        std::printf("%s runs=%d median_ms=- p95_ms=- failures=%d\n", label, runs, failures);
        return 1;
    }
    std::printf("%s runs=%d median_ms=%.1f p95_ms=%.1f failures=%d\n", label, runs, percentile(times, 0.5),
                percentile(times, 0.95), failures);
    return 0;
}
