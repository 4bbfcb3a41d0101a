#include "platform/linux/gui/X11WindowList.h"

#include "platform/linux/XcbSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {
using Xcb::PendingProperty;
using Xcb::Reply;

struct Atoms
{
    xcb_atom_t clientListStacking, clientList, currentDesktop, wmDesktop, wmState, stateHidden, windowType, typeDock,
        typeDesktop, frameExtents, wmName, utf8String, opacity;

    explicit Atoms(xcb_connection_t *c)
    {
        const auto atoms = Xcb::internAtoms(
            c, {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_CURRENT_DESKTOP", "_NET_WM_DESKTOP", "_NET_WM_STATE",
                "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP",
                "_NET_FRAME_EXTENTS", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_WINDOW_OPACITY"});
        auto next = atoms.begin();
        for (xcb_atom_t *field : {&clientListStacking, &clientList, &currentDesktop, &wmDesktop, &wmState, &stateHidden,
                                  &windowType, &typeDock, &typeDesktop, &frameExtents, &wmName, &utf8String, &opacity})
            *field = *next++;
    }
};

// A property of 32-bit items (CARDINAL, ATOM, WINDOW lists).
std::vector<uint32_t> words(const QByteArray &bytes)
{
    std::vector<uint32_t> result(size_t(bytes.size()) / sizeof(uint32_t));
    if (!result.empty())
        std::memcpy(result.data(), bytes.constData(), result.size() * sizeof(uint32_t));
    return result;
}

bool holds(const std::vector<uint32_t> &list, xcb_atom_t atom)
{
    return atom != XCB_ATOM_NONE && std::find(list.begin(), list.end(), atom) != list.end();
}

// Physical pixels to Qt's logical coordinates: Qt keeps each screen's top-left corner and scales
// the rest by the screen's device pixel ratio.
QRectF toLogical(const QRect &physical)
{
    const QScreen *best = QGuiApplication::primaryScreen();
    qint64 bestArea = -1;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect native(screen->geometry().topLeft(), screen->geometry().size() * screen->devicePixelRatio());
        const QRect overlap = native.intersected(physical);
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    if (!best)
        return QRectF(physical);
    const QPointF origin = best->geometry().topLeft();
    const qreal ratio = best->devicePixelRatio();
    return QRectF(origin + (QPointF(physical.topLeft()) - origin) / ratio, QSizeF(physical.size()) / ratio);
}

// Everything asked about one window, sent before any answer is read.
struct WindowRequests
{
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    PendingProperty wmState, wmDesktop, windowType, frameExtents, netName, wmName, wmClass, opacity;
};

// A reply, or null when the request failed (a window that went away); the error is dropped here
// rather than left in the connection's event queue.
template <typename T, typename Cookie, typename ReplyFunction>
Reply<T> take(xcb_connection_t *c, Cookie cookie, ReplyFunction replyFunction)
{
    xcb_generic_error_t *error = nullptr;
    Reply<T> reply(replyFunction(c, cookie, &error));
    std::free(error);
    return reply;
}

// The window's entry from the answers to its requests, or none when it is no candidate. Every
// answer is read, even for a window left out, so none stays queued in the connection.
std::optional<DesktopWindow> readWindow(xcb_connection_t *c, const Atoms &atoms, const std::vector<uint32_t> &current,
                                        xcb_window_t window, WindowRequests &asked)
{
    const auto attributes = take<xcb_get_window_attributes_reply_t>(c, asked.attributes, xcb_get_window_attributes_reply);
    const auto geometry = take<xcb_get_geometry_reply_t>(c, asked.geometry, xcb_get_geometry_reply);
    const auto position = take<xcb_translate_coordinates_reply_t>(c, asked.position, xcb_translate_coordinates_reply);
    const std::vector<uint32_t> state = words(asked.wmState.take(c));
    const std::vector<uint32_t> desktop = words(asked.wmDesktop.take(c));
    const std::vector<uint32_t> types = words(asked.windowType.take(c));
    const std::vector<uint32_t> extents = words(asked.frameExtents.take(c));
    const QByteArray netName = asked.netName.take(c);
    const QByteArray wmName = asked.wmName.take(c);
    const QByteArray wmClassBytes = asked.wmClass.take(c);
    const std::vector<uint32_t> opacity = words(asked.opacity.take(c));

    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt; // gone, minimised or otherwise not shown
    if (holds(state, atoms.stateHidden))
        return std::nullopt;
    if (!desktop.empty() && desktop[0] != 0xFFFFFFFFu && !current.empty() && desktop[0] != current[0])
        return std::nullopt;
    if (holds(types, atoms.typeDock) || holds(types, atoms.typeDesktop))
        return std::nullopt;
    if (!geometry || !position)
        return std::nullopt;

    QRect frame(position->dst_x, position->dst_y, geometry->width, geometry->height);
    if (extents.size() == 4) // left, right, top, bottom
        frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));

    DesktopWindow entry;
    entry.id = window;
    entry.frame = toLogical(frame);
    entry.name = QString::fromUtf8(netName);
    if (entry.name.isEmpty())
        entry.name = QString::fromLocal8Bit(wmName);
    // WM_CLASS holds the instance and then the class name, each ending in a zero byte.
    const QList<QByteArray> wmClass = wmClassBytes.split('\0');
    if (wmClass.size() >= 2)
        entry.ownerName = QString::fromLocal8Bit(wmClass[1]);
    if (!opacity.empty())
        entry.opacity = double(opacity[0]) / double(0xFFFFFFFFu);
    return entry;
}
} // namespace

std::vector<DesktopWindow> X11WindowList::onScreenWindows()
{
    std::vector<DesktopWindow> result;
    if (!m_display.connect())
        return result;
    xcb_connection_t *c = m_display.get();
    const xcb_window_t root = m_display.screen()->root;
    const Atoms atoms(c);

    // Bottom to top as the window manager keeps it.
    PendingProperty stackingRequest(c, root, atoms.clientListStacking, XCB_ATOM_WINDOW);
    PendingProperty clientListRequest(c, root, atoms.clientList, XCB_ATOM_WINDOW);
    PendingProperty currentRequest(c, root, atoms.currentDesktop, XCB_ATOM_CARDINAL);
    std::vector<uint32_t> stacking = words(stackingRequest.take(c));
    const std::vector<uint32_t> clientList = words(clientListRequest.take(c));
    if (stacking.empty())
        stacking = clientList;
    const std::vector<uint32_t> current = words(currentRequest.take(c));

    // Each request costs a round trip to the X server when its answer is awaited at once; with
    // hundreds of windows that is most of a second on the GUI thread. So the requests for a batch
    // of windows all go out first and the answers are read afterwards, in about one round trip.
    // Batches bound how many answers wait in memory at once.
    constexpr size_t batchSize = 1000;
    std::vector<xcb_window_t> frontFirst(stacking.rbegin(), stacking.rend());
    std::vector<WindowRequests> requests;
    for (size_t first = 0; first < frontFirst.size(); first += batchSize) {
        const size_t last = std::min(frontFirst.size(), first + batchSize);
        requests.clear();
        for (size_t i = first; i < last; ++i) {
            const xcb_window_t window = frontFirst[i];
            requests.push_back({xcb_get_window_attributes(c, window), xcb_get_geometry(c, window),
                                xcb_translate_coordinates(c, window, root, 0, 0),
                                PendingProperty(c, window, atoms.wmState, XCB_ATOM_ATOM),
                                PendingProperty(c, window, atoms.wmDesktop, XCB_ATOM_CARDINAL),
                                PendingProperty(c, window, atoms.windowType, XCB_ATOM_ATOM),
                                PendingProperty(c, window, atoms.frameExtents, XCB_ATOM_CARDINAL),
                                PendingProperty(c, window, atoms.wmName, atoms.utf8String),
                                PendingProperty(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY),
                                PendingProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                                PendingProperty(c, window, atoms.opacity, XCB_ATOM_CARDINAL)});
        }
        xcb_flush(c);
        for (size_t i = first; i < last; ++i) {
            if (auto entry = readWindow(c, atoms, current, frontFirst[i], requests[i - first]))
                result.push_back(std::move(*entry));
        }
    }
    return result;
}
