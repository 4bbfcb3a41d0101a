#pragma once

#include "platform/ScreenCapture.h"
#include "platform/linux/X11DamageTracker.h"

#include <xcb/xfixes.h>

#include <QRect>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A screen capture on X11: a thread of its own grabs the root window with MIT-SHM at a steady
// 30 frames per second, composites the cursor (XFixes) and delivers BGRA frames. A window is
// followed where it moves; when it vanishes, or the display connection breaks, the stream stops
// with an error. A frame is skipped rather than queued when all buffers are still in use.
//
// A display or an area costs what changes on it where the server has the Damage extension: only
// the rectangles drawn to since the last frame are read from the server into a copy of the area,
// each buffer is brought up to date from that copy, and every frame says what changed since the
// previous one (VideoFrame::changed), so a still screen costs almost nothing to grab or convert.
// When most of the area changes, the server writes it whole into the buffer as without Damage.
class X11ScreenStream : public ScreenStream
{
public:
    struct Target
    {
        QRect pixelRect;       // display or area: the root-window pixels to grab
        uint32_t window = 0;   // window: the client window to follow (pixelRect holds its size)
        bool showsCursor = true;
        int framesPerSecond = 30;
        int queueDepth = 6;
    };

    X11ScreenStream(Target target, ScreenCaptureService::StopHandler onStoppedWithError);
    ~X11ScreenStream() override;

    std::optional<Error> addOutput(SampleHandler handler, const QString &queueLabel) override;
    std::optional<Error> startCapture() override;
    void stopCapture() override;

private:
    struct Connection;
    struct Buffer;

    // What the cursor looked like where it was drawn into a frame.
    struct CursorMark
    {
        uint32_t serial = 0;
        QPoint position;
        QRect drawn; // in frame coordinates; empty when none was drawn
        bool operator==(const CursorMark &) const = default;
    };

    void run();
    std::shared_ptr<Buffer> makeBuffer();
    std::shared_ptr<Buffer> freeBuffer();
    // Grabs one image into buffer; false when the window vanished or the connection broke.
    bool grab(Buffer &buffer, bool withCursor = true);
    // Damage: brings the area's copy and then buffer up to date; `changed` is what differs from
    // the previous frame (absent for the first). False when the connection broke.
    bool refresh(Buffer &buffer, std::optional<std::vector<QRect>> &changed);
    // Reads these rectangles of the area (frame coordinates) into the area's copy.
    bool readIntoCopy(const std::vector<QRect> &rects);
    CursorMark compositeCursor(Buffer &buffer, const QRect &grabbed);
    CursorMark compositeCursor(Buffer &buffer, const QRect &grabbed, xcb_xfixes_get_cursor_image_cookie_t asked);

    Target m_target;
    ScreenCaptureService::StopHandler m_onStoppedWithError;
    SampleHandler m_handler;
    QString m_queueLabel;

    std::unique_ptr<Connection> m_connection;
    std::vector<std::shared_ptr<Buffer>> m_buffers;
    // Damage (display and area only): the tracker, the area's copy without the cursor, the
    // server's drop box for the rectangles read, and the cursor of the frame delivered last.
    std::optional<X11DamageTracker> m_damage;
    std::vector<uint8_t> m_copy;
    bool m_copyCurrent = false; // the copy shows the area as of the last frame
    std::shared_ptr<Buffer> m_dropBox;
    CursorMark m_lastCursor;
    uint64_t m_sequence = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
