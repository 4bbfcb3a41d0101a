#include "platform/linux/gui/X11WindowList.h"

#include "platform/linux/XcbSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstring>

namespace {
using Xcb::Reply;

struct Atoms
{
    xcb_atom_t clientListStacking, clientList, currentDesktop, wmDesktop, wmState, stateHidden, windowType, typeDock,
        typeDesktop, frameExtents, wmName, utf8String, opacity;

    explicit Atoms(xcb_connection_t *c)
    {
        const auto get = [c](const char *name) { return Xcb::internAtom(c, name); };
        clientListStacking = get("_NET_CLIENT_LIST_STACKING");
        clientList = get("_NET_CLIENT_LIST");
        currentDesktop = get("_NET_CURRENT_DESKTOP");
        wmDesktop = get("_NET_WM_DESKTOP");
        wmState = get("_NET_WM_STATE");
        stateHidden = get("_NET_WM_STATE_HIDDEN");
        windowType = get("_NET_WM_WINDOW_TYPE");
        typeDock = get("_NET_WM_WINDOW_TYPE_DOCK");
        typeDesktop = get("_NET_WM_WINDOW_TYPE_DESKTOP");
        frameExtents = get("_NET_FRAME_EXTENTS");
        wmName = get("_NET_WM_NAME");
        utf8String = get("UTF8_STRING");
        opacity = get("_NET_WM_WINDOW_OPACITY");
    }
};

// A property of 32-bit items (CARDINAL, ATOM, WINDOW lists).
std::vector<uint32_t> words(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    const QByteArray bytes = Xcb::property(c, window, name, type);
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
    std::vector<uint32_t> stacking = words(c, root, atoms.clientListStacking, XCB_ATOM_WINDOW);
    if (stacking.empty())
        stacking = words(c, root, atoms.clientList, XCB_ATOM_WINDOW);
    const std::vector<uint32_t> current = words(c, root, atoms.currentDesktop, XCB_ATOM_CARDINAL);

    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const xcb_window_t window = *it;
        const auto attributes = Xcb::owned(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue; // gone, minimised or otherwise not shown
        if (holds(words(c, window, atoms.wmState, XCB_ATOM_ATOM), atoms.stateHidden))
            continue;
        const std::vector<uint32_t> desktop = words(c, window, atoms.wmDesktop, XCB_ATOM_CARDINAL);
        if (!desktop.empty() && desktop[0] != 0xFFFFFFFFu && !current.empty() && desktop[0] != current[0])
            continue;
        const std::vector<uint32_t> types = words(c, window, atoms.windowType, XCB_ATOM_ATOM);
        if (holds(types, atoms.typeDock) || holds(types, atoms.typeDesktop))
            continue;

        const auto geometry = Xcb::owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        const auto position = Xcb::owned(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
        if (!geometry || !position)
            continue;
        QRect frame(position->dst_x, position->dst_y, geometry->width, geometry->height);
        const std::vector<uint32_t> extents = words(c, window, atoms.frameExtents, XCB_ATOM_CARDINAL);
        if (extents.size() == 4) // left, right, top, bottom
            frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));

        DesktopWindow entry;
        entry.id = window;
        entry.frame = toLogical(frame);
        entry.name = QString::fromUtf8(Xcb::property(c, window, atoms.wmName, atoms.utf8String));
        if (entry.name.isEmpty())
            entry.name = QString::fromLocal8Bit(Xcb::property(c, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY));
        // WM_CLASS holds the instance and then the class name, each ending in a zero byte.
        const QList<QByteArray> wmClass = Xcb::property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
        if (wmClass.size() >= 2)
            entry.ownerName = QString::fromLocal8Bit(wmClass[1]);
        const std::vector<uint32_t> opacity = words(c, window, atoms.opacity, XCB_ATOM_CARDINAL);
        if (!opacity.empty())
            entry.opacity = double(opacity[0]) / double(0xFFFFFFFFu);
        result.push_back(std::move(entry));
    }
    return result;
}
