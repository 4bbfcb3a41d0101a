#include "platform/linux/X11ScreenStream.h"

#include "platform/MediaClock.h"
#include "platform/linux/XcbSupport.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {
using Xcb::Reply;

Error captureError(int code, const QString &detail) { return Error(ErrorDomain::capture, code, detail); }
} // namespace

struct X11ScreenStream::Connection
{
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
    int rootWidth = 0;
    int rootHeight = 0;
    bool hasCursor = false;

    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

// One shared-memory image of the stream's size; frames keep it busy until the writer is done.
struct X11ScreenStream::Buffer
{
    int shmId = -1;
    uint8_t *pixels = nullptr;
    uint32_t segment = 0;
    int width = 0;
    int height = 0;
    // Damage: where the pixels differ from the area's copy (frame coordinates), the cursor drawn
    // into them included.
    std::vector<QRect> stale;

    ~Buffer()
    {
        if (pixels)
            shmdt(pixels);
    }
};

X11ScreenStream::X11ScreenStream(Target target, ScreenCaptureService::StopHandler onStoppedWithError)
    : m_target(target), m_onStoppedWithError(std::move(onStoppedWithError))
{
}

X11ScreenStream::~X11ScreenStream() { stopCapture(); }

std::optional<Error> X11ScreenStream::addOutput(SampleHandler handler, const QString &queueLabel)
{
    if (m_thread.joinable())
        return captureError(1, QStringLiteral("the stream is already capturing"));
    m_handler = std::move(handler);
    m_queueLabel = queueLabel;
    return std::nullopt;
}

std::optional<Error> X11ScreenStream::startCapture()
{
    if (m_thread.joinable())
        return std::nullopt;
    if (!m_handler)
        return captureError(2, QStringLiteral("no output"));
    if (m_target.pixelRect.width() <= 0 || m_target.pixelRect.height() <= 0)
        return captureError(3, QStringLiteral("empty capture area"));

    auto connection = std::make_unique<Connection>();
    int screenNumber = 0;
    connection->connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection->connection))
        return captureError(4, QStringLiteral("cannot connect to the X display"));
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection->connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    connection->root = screens.data->root;
    connection->rootWidth = screens.data->width_in_pixels;
    connection->rootHeight = screens.data->height_in_pixels;
    if (screens.data->root_depth != 24 && screens.data->root_depth != 32)
        return captureError(5, QStringLiteral("unsupported root depth %1").arg(screens.data->root_depth));

    Reply<xcb_shm_query_version_reply_t> shm(
        xcb_shm_query_version_reply(connection->connection, xcb_shm_query_version(connection->connection), nullptr));
    if (!shm)
        return captureError(6, QStringLiteral("the X server has no MIT-SHM"));
    if (m_target.showsCursor) {
        // XFixes must be told our version before any other request.
        Reply<xcb_xfixes_query_version_reply_t> fixes(xcb_xfixes_query_version_reply(
            connection->connection, xcb_xfixes_query_version(connection->connection, 4, 0), nullptr));
        connection->hasCursor = bool(fixes);
    }
    m_connection = std::move(connection);

    // Every buffer is made now, so the first frames are not late for want of one (memory is only
    // used as buffers are written). Grab once, so that a stream that cannot capture fails its start.
    std::vector<std::shared_ptr<Buffer>> held;
    for (int i = 0; i < m_target.queueDepth; ++i) {
        if (auto buffer = freeBuffer())
            held.push_back(std::move(buffer));
    }
    if (held.empty())
        return captureError(7, QStringLiteral("cannot allocate shared memory"));
    const bool readable = grab(*held.front());
    held.clear();
    if (!readable)
        return captureError(8, QStringLiteral("cannot read the screen"));

    // A window moves and is read whole; a display or an area is read where it changed, when the
    // server can tell.
    m_copy.clear();
    m_copyCurrent = false;
    m_lastCursor = {};
    if (!m_target.window) {
        if (auto tracker = X11DamageTracker::create(m_connection->connection, m_connection->root))
            m_damage.emplace(std::move(*tracker));
        if (m_damage) {
            m_dropBox = makeBuffer();
            if (!m_dropBox)
                m_damage.reset();
        }
    }

    m_stopping = false;
    m_thread = std::thread([this] { run(); });
    return std::nullopt;
}

void X11ScreenStream::stopCapture()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_connection) {
        m_damage.reset();
        if (m_dropBox)
            m_buffers.push_back(std::move(m_dropBox));
        for (const auto &buffer : m_buffers)
            xcb_shm_detach(m_connection->connection, buffer->segment);
        xcb_flush(m_connection->connection);
        m_buffers.clear(); // frames still held elsewhere keep their memory until released
        m_connection.reset();
    }
}

std::shared_ptr<X11ScreenStream::Buffer> X11ScreenStream::freeBuffer()
{
    for (const auto &buffer : m_buffers) {
        if (buffer.use_count() == 1) // nobody else holds it, and only this thread hands it out
            return buffer;
    }
    if (int(m_buffers.size()) >= m_target.queueDepth)
        return nullptr;
    auto buffer = makeBuffer();
    if (buffer)
        m_buffers.push_back(buffer);
    return buffer;
}

std::shared_ptr<X11ScreenStream::Buffer> X11ScreenStream::makeBuffer()
{
    auto buffer = std::make_shared<Buffer>();
    buffer->width = m_target.pixelRect.width();
    buffer->height = m_target.pixelRect.height();
    buffer->stale = {QRect(0, 0, buffer->width, buffer->height)};
    const size_t size = size_t(buffer->width) * buffer->height * 4;
    buffer->shmId = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (buffer->shmId < 0)
        return nullptr;
    void *address = shmat(buffer->shmId, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        shmctl(buffer->shmId, IPC_RMID, nullptr);
        return nullptr;
    }
    buffer->pixels = static_cast<uint8_t *>(address);
    buffer->segment = xcb_generate_id(m_connection->connection);
    xcb_generic_error_t *error = xcb_request_check(
        m_connection->connection, xcb_shm_attach_checked(m_connection->connection, buffer->segment, buffer->shmId, 0));
    // Marked for removal now: the segment disappears once both sides have let go, even after a crash.
    shmctl(buffer->shmId, IPC_RMID, nullptr);
    if (error) {
        std::free(error);
        return nullptr;
    }
    return buffer;
}

bool X11ScreenStream::grab(Buffer &buffer, bool withCursor)
{
    xcb_connection_t *c = m_connection->connection;
    QRect area(m_target.pixelRect.topLeft(), QSize(buffer.width, buffer.height));
    if (m_target.window) {
        // Follow the window: where is its top-left corner on the root window now?
        Reply<xcb_translate_coordinates_reply_t> where(xcb_translate_coordinates_reply(
            c, xcb_translate_coordinates(c, m_target.window, m_connection->root, 0, 0), nullptr));
        if (!where)
            return false;
        area.moveTopLeft(QPoint(where->dst_x, where->dst_y));
    }
    const QRect visible = area.intersected(QRect(0, 0, m_connection->rootWidth, m_connection->rootHeight));
    if (visible.isEmpty()) {
        std::memset(buffer.pixels, 0, size_t(buffer.width) * buffer.height * 4);
        return true;
    }
    xcb_generic_error_t *error = nullptr;
    Reply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, m_connection->root, int16_t(visible.x()), int16_t(visible.y()), uint16_t(visible.width()),
                          uint16_t(visible.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, buffer.segment, 0),
        &error));
    if (!image) {
        std::free(error);
        return false;
    }
    if (visible != area) {
        // Partly off screen: move the grabbed rows into place (backwards, the target lies later in
        // memory) and paint the rest black.
        const size_t rowBytes = size_t(buffer.width) * 4;
        const size_t visibleBytes = size_t(visible.width()) * 4;
        const int dx = visible.x() - area.x();
        const int dy = visible.y() - area.y();
        for (int row = visible.height() - 1; row >= 0; --row) {
            uint8_t *target = buffer.pixels + size_t(row + dy) * rowBytes;
            std::memmove(target + size_t(dx) * 4, buffer.pixels + size_t(row) * visibleBytes, visibleBytes);
            std::memset(target, 0, size_t(dx) * 4);
            std::memset(target + size_t(dx) * 4 + visibleBytes, 0, rowBytes - size_t(dx) * 4 - visibleBytes);
        }
        std::memset(buffer.pixels, 0, size_t(dy) * rowBytes);
        const int below = buffer.height - dy - visible.height();
        std::memset(buffer.pixels + size_t(dy + visible.height()) * rowBytes, 0, size_t(below) * rowBytes);
    }
    if (withCursor && m_connection->hasCursor)
        compositeCursor(buffer, area);
    return true;
}

X11ScreenStream::CursorMark X11ScreenStream::compositeCursor(Buffer &buffer, const QRect &grabbed)
{
    return compositeCursor(buffer, grabbed, xcb_xfixes_get_cursor_image(m_connection->connection));
}

X11ScreenStream::CursorMark X11ScreenStream::compositeCursor(Buffer &buffer, const QRect &grabbed,
                                                             xcb_xfixes_get_cursor_image_cookie_t asked)
{
    xcb_connection_t *c = m_connection->connection;
    Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(xcb_xfixes_get_cursor_image_reply(c, asked, nullptr));
    if (!cursor)
        return {};
    const uint32_t *source = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    const int left = cursor->x - cursor->xhot - grabbed.x();
    const int top = cursor->y - cursor->yhot - grabbed.y();
    CursorMark mark{cursor->cursor_serial, QPoint(cursor->x, cursor->y),
                    QRect(left, top, cursor->width, cursor->height).intersected(QRect(0, 0, buffer.width, buffer.height))};
    for (int j = 0; j < cursor->height; ++j) {
        const int y = top + j;
        if (y < 0 || y >= buffer.height)
            continue;
        for (int i = 0; i < cursor->width; ++i) {
            const int x = left + i;
            if (x < 0 || x >= buffer.width)
                continue;
            const uint32_t pixel = source[j * cursor->width + i]; // premultiplied ARGB
            const uint32_t alpha = pixel >> 24;
            if (!alpha)
                continue;
            uint8_t *target = buffer.pixels + (size_t(y) * buffer.width + x) * 4;
            for (int k = 0; k < 3; ++k)
                target[k] = uint8_t(((pixel >> (8 * k)) & 0xff) + target[k] * (255 - alpha) / 255);
        }
    }
    return mark;
}

bool X11ScreenStream::readIntoCopy(const std::vector<QRect> &rects)
{
    xcb_connection_t *c = m_connection->connection;
    const QPoint origin = m_target.pixelRect.topLeft();
    // All requests at once, each into its own place in the drop box (the rectangles do not
    // overlap, so together they fit), then every answer.
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    std::vector<size_t> offsets;
    size_t offset = 0;
    for (const QRect &r : rects) {
        cookies.push_back(xcb_shm_get_image(c, m_connection->root, int16_t(r.x() + origin.x()),
                                            int16_t(r.y() + origin.y()), uint16_t(r.width()), uint16_t(r.height()),
                                            ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_dropBox->segment, uint32_t(offset)));
        offsets.push_back(offset);
        offset += size_t(r.width()) * r.height() * 4;
    }
    bool read = true;
    for (size_t i = 0; i < rects.size(); ++i) {
        xcb_generic_error_t *error = nullptr;
        const auto image = Xcb::owned(xcb_shm_get_image_reply(c, cookies[i], &error));
        std::free(error);
        if (!image) {
            read = false;
            continue;
        }
        const QRect &r = rects[i];
        const size_t rowBytes = size_t(r.width()) * 4;
        const size_t copyStride = size_t(m_target.pixelRect.width()) * 4;
        for (int row = 0; row < r.height(); ++row)
            std::memcpy(m_copy.data() + size_t(r.y() + row) * copyStride + size_t(r.x()) * 4,
                        m_dropBox->pixels + offsets[i] + size_t(row) * rowBytes, rowBytes);
    }
    return read;
}

bool X11ScreenStream::refresh(Buffer &buffer, std::optional<std::vector<QRect>> &changed)
{
    // More rectangles than this are read as their bounding box: fewer round trips.
    constexpr size_t maxRects = 32;
    // The cursor is asked for first, so that its answer travels with the damage's.
    std::optional<xcb_xfixes_get_cursor_image_cookie_t> cursorAsked;
    if (m_connection->hasCursor)
        cursorAsked = xcb_xfixes_get_cursor_image(m_connection->connection);
    const auto damaged = m_damage->take();
    if (!damaged)
        return false;
    const QRect area = m_target.pixelRect;
    const QRect visible = area.intersected(QRect(0, 0, m_connection->rootWidth, m_connection->rootHeight));
    const bool first = m_copy.empty();
    if (first)
        m_copy.assign(size_t(area.width()) * area.height() * 4, 0);
    std::vector<QRect> rects;
    for (const QRect &r : *damaged) {
        const QRect inside = r.intersected(visible);
        if (!inside.isEmpty())
            rects.push_back(inside.translated(-area.topLeft()));
    }
    if (rects.size() > maxRects) {
        QRect box;
        for (const QRect &r : rects)
            box |= r;
        rects = {box};
    }
    const auto pixelsOf = [](const std::vector<QRect> &list) {
        qint64 sum = 0;
        for (const QRect &r : list)
            sum += qint64(r.width()) * r.height();
        return sum;
    };
    const qint64 half = qint64(area.width()) * area.height() / 2;
    const bool mostlyChanged = pixelsOf(rects) >= half;

    if (first || !m_copyCurrent || mostlyChanged || pixelsOf(rects) + pixelsOf(buffer.stale) >= half) {
        // Much to bring up to date: the server writes the whole area straight into the buffer, and
        // the copy is taken from it only once changes are small again.
        if (!grab(buffer, false))
            return false;
        for (const auto &held : m_buffers)
            held->stale = {QRect(0, 0, area.width(), area.height())};
        buffer.stale.clear();
        m_copyCurrent = !mostlyChanged;
        if (m_copyCurrent)
            std::memcpy(m_copy.data(), buffer.pixels, m_copy.size());
    } else {
        if (!rects.empty() && !readIntoCopy(rects))
            return false;
        const auto addStale = [](std::vector<QRect> &stale, const std::vector<QRect> &more) {
            stale.insert(stale.end(), more.begin(), more.end());
            if (stale.size() > maxRects) {
                QRect box;
                for (const QRect &r : stale)
                    box |= r;
                stale = {box};
            }
        };
        for (const auto &held : m_buffers)
            addStale(held->stale, rects);
        const size_t stride = size_t(buffer.width) * 4;
        for (const QRect &r : buffer.stale) {
            for (int row = r.top(); row <= r.bottom(); ++row)
                std::memcpy(buffer.pixels + size_t(row) * stride + size_t(r.x()) * 4,
                            m_copy.data() + size_t(row) * stride + size_t(r.x()) * 4, size_t(r.width()) * 4);
        }
        buffer.stale.clear();
    }

    const CursorMark cursor = cursorAsked ? compositeCursor(buffer, area, *cursorAsked) : CursorMark{};
    if (!cursor.drawn.isEmpty())
        buffer.stale.push_back(cursor.drawn); // the copy has no cursor there
    if (first) {
        changed.reset();
    } else {
        changed = std::move(rects);
        if (!(cursor == m_lastCursor)) {
            changed->push_back(m_lastCursor.drawn);
            changed->push_back(cursor.drawn);
        }
    }
    m_lastCursor = cursor;
    return true;
}

void X11ScreenStream::run()
{
    pthread_setname_np(pthread_self(), m_queueLabel.toUtf8().left(15).constData());
    using Clock = std::chrono::steady_clock;
    const auto interval = std::chrono::nanoseconds(1'000'000'000LL / m_target.framesPerSecond);
    const auto start = Clock::now();
    int64_t tick = 0;
    // Frames keep to a steady 1/30 s grid, so the writer sees an even rate: each is stamped with
    // the time it was grabbed, but never further than 0.45 of an interval from its tick (so two
    // frames never share one slot, and the first frame still carries a true time). A thread woken
    // a little late catches up on the ticks it missed; after a long stall (over 100 ms) the missed
    // ticks are skipped instead of bursting.
    const int64_t startNs = std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count();
    constexpr int maxCatchUpTicks = 3;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_until(lock, start + tick * interval, [this] { return m_stopping; }))
                return;
        }
        const int64_t due = int64_t((Clock::now() - start) / interval);
        if (due - tick >= maxCatchUpTicks)
            tick = due;
        const int64_t scheduled = startNs + tick * interval.count();
        ++tick;

        auto buffer = freeBuffer();
        if (!buffer)
            continue; // every buffer still waits for the writer: skip this frame
        const int64_t pts = scheduled + std::clamp<int64_t>(MediaClock::nowNs() - scheduled, 0, interval.count() * 45 / 100);
        std::optional<std::vector<QRect>> changed;
        if (!(m_damage ? refresh(*buffer, changed) : grab(*buffer))) {
            const bool broken = xcb_connection_has_error(m_connection->connection) != 0;
            if (m_onStoppedWithError)
                m_onStoppedWithError(broken ? captureError(9, QStringLiteral("the X display connection broke"))
                                            : captureError(10, QStringLiteral("the captured window is gone")));
            return;
        }
        VideoFrame frame;
        frame.width = buffer->width;
        frame.height = buffer->height;
        frame.stride = buffer->width * 4;
        frame.pixels = buffer->pixels;
        frame.storage = buffer;
        frame.ptsNs = pts;
        frame.status = VideoFrame::complete;
        frame.sequence = ++m_sequence;
        frame.changed = std::move(changed);
        buffer.reset();
        m_handler(frame);
    }
}
