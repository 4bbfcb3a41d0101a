/*
 * Plays one flash-and-tone sequence on a worker thread. start() launches run(), which paints the X
 * root window and writes a mono 48 kHz stream in 10 ms chunks, noting the time of each event.
 * wait() joins the thread, and the destructor waits too, so the object must outlive the sequence.
 */
#include "support/SyncStimulus.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>

SyncStimulus::SyncStimulus(QString sink, double firstAt, double period, int count)
    : m_sink(std::move(sink)), m_firstAt(firstAt), m_period(period), m_count(count)
{
}

SyncStimulus::~SyncStimulus() { wait(); }

void SyncStimulus::start()
{
    // The flag is set after run() returns by any path, including when no playback stream could be
    // opened.
    m_thread = std::thread([this] {
        run();
        m_finished = true;
    });
}

void SyncStimulus::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

void SyncStimulus::run()
{
    int screenNumber = 0;
    // A null display name uses the DISPLAY environment variable.
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto paint = [&](uint32_t pixel) {
        xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
        xcb_flush(c);
    };
    paint(screen->black_pixel);

    constexpr int rate = 48000;
    constexpr int chunk = 480; // 10 ms: the write below paces the loop in real time
    const pa_sample_spec format{PA_SAMPLE_S16LE, rate, 1};
    // A target length of 480 samples x 2 bytes x 2 is 1920 bytes, or 20 ms of audio, so a tone
    // starts close to the moment its flash is painted.
    const pa_buffer_attr attributes{uint32_t(-1), uint32_t(chunk * 2 * 2), uint32_t(-1), uint32_t(-1), uint32_t(-1)};
    int error = 0;
    const QByteArray sink = m_sink.toUtf8();
    pa_simple *playback = pa_simple_new(nullptr, "sync-stimulus", PA_STREAM_PLAYBACK, sink.constData(), "stimulus",
                                        &format, nullptr, &attributes, &error);
    if (!playback) {
        xcb_disconnect(c);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    std::vector<int16_t> buffer(chunk);
    double next = m_firstAt;
    double whiteSince = -1;
    int toneLeft = 0;
    int phase = 0;
    int done = 0;
    for (;;) {
        const double t = std::chrono::duration<double>(Clock::now() - t0).count();
        if (whiteSince >= 0 && t - whiteSince > 0.3) {
            paint(screen->black_pixel);
            whiteSince = -1;
        }
        // Ends only once the last flash is back to black and the clock has passed one more period,
        // firstAt + count x period.
        if (done == m_count && whiteSince < 0 && t > next)
            break;
        if (done < m_count && t >= next) {
            paint(screen->white_pixel);
            whiteSince = t;
            // 4800 samples is 100 ms at 48 kHz.
            toneLeft = rate / 10;
            phase = 0;
            m_events.push_back(t);
            ++done;
            next += m_period;
        }
        for (int i = 0; i < chunk; ++i, ++phase)
            buffer[size_t(i)] = toneLeft-- > 0 ? int16_t(16000 * std::sin(2 * M_PI * 1000 * phase / rate)) : 0;
        pa_simple_write(playback, buffer.data(), buffer.size() * 2, &error);
    }
    pa_simple_drain(playback, &error);
    pa_simple_free(playback);
    xcb_disconnect(c);
}
