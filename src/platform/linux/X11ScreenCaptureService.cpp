/*
 * Answers capture queries through a connection of its own to the X display. connect opens it on
 * demand and reopens it after an error; the destructor closes it. monitors lists RandR monitors in
 * device pixels. shareableContent and createStream convert between those pixels and Qt's logical
 * coordinates with one device-pixel ratio. screens pairs Qt's screens with monitors by name, and
 * createStream gives an X11ScreenStream a window or a pixel rectangle to capture.
 */
#include "platform/linux/X11ScreenCaptureService.h"

#include "platform/linux/X11ScreenStream.h"
#include "platform/linux/XcbSupport.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
using Xcb::Reply;
using Xcb::atomName;

xcb_atom_t atom(xcb_connection_t *c, const char *name) { return Xcb::internAtom(c, name); }

// The display id stays empty until screens pairs the screen with a monitor.
CaptureScreen captureScreen(const QScreen *screen) { return {screen->name(), QRectF(screen->geometry()), std::nullopt}; }
} // namespace

X11ScreenCaptureService::X11ScreenCaptureService() = default;

X11ScreenCaptureService::~X11ScreenCaptureService()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool X11ScreenCaptureService::connect()
{
    // A healthy connection is reused; a broken one is closed and replaced below.
    if (m_connection && !xcb_connection_has_error(m_connection))
        return true;
    if (m_connection)
        xcb_disconnect(m_connection);
    int screenNumber = 0;
    // screenNumber receives the default screen of the display. A failed connect still gives a
    // connection object; it is kept so a later connect or the destructor disconnects it.
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return false;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    for (int i = 0; i < screenNumber && roots.rem; ++i)
        xcb_screen_next(&roots);
    m_root = roots.data->root;
    // The whole root window in device pixels, used when RandR lists no monitor.
    m_rootPixels = QRect(0, 0, roots.data->width_in_pixels, roots.data->height_in_pixels);
    return true;
}

double X11ScreenCaptureService::devicePixelRatio() const
{
    // Qt applies one scale factor to all screens of an X11 desktop.
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->devicePixelRatio() : 1.0;
}

std::vector<X11ScreenCaptureService::Monitor> X11ScreenCaptureService::monitors()
{
    std::vector<Monitor> result;
    Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(m_connection, xcb_randr_get_monitors(m_connection, m_root, 1), nullptr));
    if (reply) {
        for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it))
            result.push_back({it.data->name, atomName(m_connection, it.data->name),
                              QRect(it.data->x, it.data->y, it.data->width, it.data->height)});
    }
    if (result.empty()) // no RandR: the root window is the one display
        result.push_back({1, QString(), m_rootPixels});
    return result;
}

std::variant<ShareableContent, Error> X11ScreenCaptureService::shareableContent()
{
    if (!connect())
        return Error(ErrorDomain::capture, 20, QStringLiteral("cannot connect to the X display"));
    const double ratio = devicePixelRatio();
    ShareableContent content;
    for (const Monitor &monitor : monitors())
        content.displays.push_back({monitor.id, int(std::lround(monitor.pixels.width() / ratio)),
                                    int(std::lround(monitor.pixels.height() / ratio))});

    const xcb_atom_t stacking = atom(m_connection, "_NET_CLIENT_LIST_STACKING");
    // At most 4096 window ids are read. Under the window-manager hints this list runs from bottom
    // to top, so the loop below walks it backwards.
    Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_root, stacking, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    // Without the window manager's list, only the displays are returned.
    if (!list || list->format != 32)
        return content;
    const auto *windows = static_cast<const xcb_window_t *>(xcb_get_property_value(list.get()));
    // The value length is in bytes, four per window id.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    // Topmost first, as a user sees them. Requests are sent together, replies read after.
    for (int i = count - 1; i >= 0; --i) {
        const xcb_window_t window = windows[i];
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
        // Windows that are not viewable are left out.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
        // Translating the window's origin to the root gives its position on the desktop; the
        // geometry reply gives its size.
        Reply<xcb_translate_coordinates_reply_t> where(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
        if (!geometry || !where)
            continue;
        content.windows.push_back({window, QRectF(where->dst_x / ratio, where->dst_y / ratio,
                                                  geometry->width / ratio, geometry->height / ratio)});
    }
    return content;
}

std::vector<CaptureScreen> X11ScreenCaptureService::screens()
{
    std::vector<CaptureScreen> result;
    // Qt's screens are listed even when the X connection fails; they then have no display id.
    const QList<QScreen *> qtScreens = QGuiApplication::screens();
    for (const QScreen *screen : qtScreens)
        result.push_back(captureScreen(screen));
    if (!connect())
        return result;
    const std::vector<Monitor> found = monitors();
    for (CaptureScreen &screen : result) {
        for (const Monitor &monitor : found) {
            // When several monitors share a name, the last one wins.
            if (monitor.name == screen.name)
                screen.displayId = monitor.id;
        }
    }
    // One screen and one monitor are each other's, whatever their names.
    if (result.size() == 1 && found.size() == 1)
        result.front().displayId = found.front().id;
    return result;
}

std::optional<CaptureScreen> X11ScreenCaptureService::mainScreen()
{
    // The screen under the pointer, else the primary screen; with neither there is no main screen.
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    // Looked up through screens so that the display id is filled in when a monitor matches.
    for (const CaptureScreen &info : screens()) {
        if (info.name == screen->name())
            return info;
    }
    return captureScreen(screen);
}

std::unique_ptr<ScreenStream> X11ScreenCaptureService::createStream(const ContentFilter &filter,
                                                                    const StreamConfiguration &configuration,
                                                                    StopHandler onStoppedWithError)
{
    const double ratio = devicePixelRatio();
    X11ScreenStream::Target target;
    target.showsCursor = configuration.showsCursor;
    target.queueDepth = configuration.queueDepth;
    // An interval of 1/30 gives 30 frames per second, and so does 2/60. The numerator is raised to
    // 1 at least, so a zero never divides.
    target.framesPerSecond = configuration.minimumFrameIntervalDenominator / std::max(1, configuration.minimumFrameIntervalNumerator);
    if (filter.kind == ContentFilter::Kind::window) {
        target.window = filter.windowId;
        // A window is captured from its own origin at the configured size in device pixels; for
        // example, 800 by 600 at ratio 1.25 gives 1000 by 750.
        target.pixelRect = QRect(0, 0, int(std::lround(configuration.width * ratio)),
                                 int(std::lround(configuration.height * ratio)));
    } else if (connect()) {
        // Stays an empty rectangle when no monitor has the filter's display id.
        QRect display;
        for (const Monitor &monitor : monitors()) {
            if (monitor.id == filter.displayId)
                display = monitor.pixels;
        }
        if (configuration.sourceRect) {
            const QRectF &source = *configuration.sourceRect;
            // The source rectangle is logical and relative to the display. For example, a display
            // at (1920, 0) with source (100, 50, 400, 300) at ratio 2 gives (2120, 100, 800, 600).
            target.pixelRect = QRect(display.x() + int(std::lround(source.x() * ratio)),
                                     display.y() + int(std::lround(source.y() * ratio)),
                                     int(std::lround(source.width() * ratio)), int(std::lround(source.height() * ratio)));
        } else {
            target.pixelRect = display;
        }
    }
    return std::make_unique<X11ScreenStream>(target, std::move(onStoppedWithError));
}
