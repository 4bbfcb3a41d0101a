#include "support/DisplayWait.h"

#include "platform/linux/XcbSupport.h"
#include "support/EventLoop.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>

namespace DisplayWait {
namespace {
xcb_connection_t *connection()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}
} // namespace

void sync()
{
    if (xcb_connection_t *c = connection())
        Xcb::owned(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void drain()
{
    sync();
    EventLoop::settle();
}

bool framed(const QWidget &window, int timeoutMs)
{
    return QTest::qWaitFor([&] { return window.frameGeometry() != window.geometry(); }, timeoutMs);
}

bool shows(const QPoint &at, const QColor &colour, int tolerance, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        const QColor seen = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
        return std::abs(seen.red() - colour.red()) <= tolerance && std::abs(seen.green() - colour.green()) <= tolerance
               && std::abs(seen.blue() - colour.blue()) <= tolerance;
    }, timeoutMs);
}

bool looks(WId window, const std::function<bool(const QImage &)> &matches, QImage *last, int timeoutMs)
{
    QImage picture;
    const bool met = QTest::qWaitFor([&] {
        picture = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
        return !picture.isNull() && matches(picture);
    }, timeoutMs);
    if (last)
        *last = picture;
    return met;
}

bool hasProperty(WId window, const char *name, int timeoutMs)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const xcb_atom_t property = Xcb::internAtom(c, name, false);
    return property != XCB_ATOM_NONE && QTest::qWaitFor([&] {
        const auto reply = Xcb::owned(xcb_get_property_reply(
            c, xcb_get_property(c, false, xcb_window_t(window), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    }, timeoutMs);
}
} // namespace DisplayWait
