#pragma once

#include "common/Error.h"
#include "platform/VideoFrame.h"

#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// One display as the capture service sees it.
struct CaptureDisplay
{
    uint32_t displayId = 0;
    int width = 0;  // logical pixels
    int height = 0; // logical pixels
};

// One on-screen client window.
struct CaptureWindow
{
    uint32_t windowId = 0;
    QRectF frame; // global logical coordinates
};

// What can be captured right now.
struct ShareableContent
{
    std::vector<CaptureDisplay> displays;
    std::vector<CaptureWindow> windows;
};

// One screen as the desktop lays it out.
struct CaptureScreen
{
    QString name;      // QScreen::name(): the localized name a selection refers to
    QRectF geometry;   // global logical coordinates
    std::optional<uint32_t> displayId; // the capture display showing this screen, when known
};

// What a capture stream records: a whole display, or one window on its own.
struct ContentFilter
{
    enum class Kind { display, window };

    Kind kind = Kind::display;
    uint32_t displayId = 0; // display: the display
    uint32_t windowId = 0;  // window: the window

    static ContentFilter display(uint32_t id) { return {Kind::display, id, 0}; }
    static ContentFilter window(uint32_t id) { return {Kind::window, 0, id}; }
    bool operator==(const ContentFilter &) const = default;
};

// How a capture stream delivers. Sizes and rectangles are logical pixels; the platform layer
// converts them to device pixels.
struct StreamConfiguration
{
    int minimumFrameIntervalNumerator = 1;
    int minimumFrameIntervalDenominator = 30;
    uint32_t pixelFormat = 0x42475241; // 'BGRA'
    bool showsCursor = true;
    int queueDepth = 6; // frames the stream may have in flight at once
    int width = 0;
    int height = 0;
    // Area only: the part of the display to record (origin at the display's top left) and where it
    // lands in the output frame.
    std::optional<QRectF> sourceRect;
    std::optional<QRectF> destinationRect;
};

// One running screen capture.
class ScreenStream
{
public:
    // Called for every captured frame on the stream's own delivery thread.
    using SampleHandler = std::function<void(const VideoFrame &)>;

    virtual ~ScreenStream() = default;

    // Installs the frame receiver; the delivery thread carries queueLabel as its name.
    virtual std::optional<Error> addOutput(SampleHandler handler, const QString &queueLabel) = 0;
    // Starts delivering frames; returns once the first capture has been set up.
    virtual std::optional<Error> startCapture() = 0;
    // Stops delivery and waits until the delivery thread no longer calls the handler. Blocking,
    // short; safe to call more than once.
    virtual void stopCapture() = 0;
};

// The desktop's screens and its capture streams.
class ScreenCaptureService
{
public:
    // Called, from any thread, when a stream stops by itself (its window vanished, the display
    // connection broke).
    using StopHandler = std::function<void(const Error &)>;

    virtual ~ScreenCaptureService() = default;

    // The displays and the on-screen windows, or why they cannot be listed.
    virtual std::variant<ShareableContent, Error> shareableContent() = 0;
    // The desktop's screens in their usual order.
    virtual std::vector<CaptureScreen> screens() = 0;
    // The screen under the pointer, else the primary screen; absent with no screen at all.
    virtual std::optional<CaptureScreen> mainScreen() = 0;
    virtual std::unique_ptr<ScreenStream> createStream(const ContentFilter &filter,
                                                       const StreamConfiguration &configuration,
                                                       StopHandler onStoppedWithError) = 0;
};
