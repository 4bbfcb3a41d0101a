#pragma once

#include "platform/ScreenCapture.h"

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

    void run();
    std::shared_ptr<Buffer> freeBuffer();
    // Grabs one image into buffer; false when the window vanished or the connection broke.
    bool grab(Buffer &buffer);
    void compositeCursor(Buffer &buffer, const QRect &grabbed);

    Target m_target;
    ScreenCaptureService::StopHandler m_onStoppedWithError;
    SampleHandler m_handler;
    QString m_queueLabel;

    std::unique_ptr<Connection> m_connection;
    std::vector<std::shared_ptr<Buffer>> m_buffers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
