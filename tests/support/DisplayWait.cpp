/*
 * Waits on what the X server and screen show for this process's windows. sync() makes a round trip
 * on Qt's own X connection so that earlier requests have been handled. frame, framed, shows, looks
 * and hasProperty each poll a window property or a screen grab with QTest::qWaitFor until their
 * condition holds or time runs out.
 */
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
    // Null when Qt is not running on X11; sync then does nothing, and the property waits give up
    // at once.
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

std::optional<QRect> frame(const QWidget &window, int timeoutMs)
{
    xcb_connection_t *c = connection();
    if (!c)
        return std::nullopt;
    const xcb_atom_t extents = Xcb::internAtom(c, "_NET_FRAME_EXTENTS", false);
    QRect framed;
    const bool found = QTest::qWaitFor([&] {
        const auto reply = Xcb::owned(xcb_get_property_reply(
            c, xcb_get_property(c, false, xcb_window_t(window.winId()), extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
        // Needs four 32-bit values; a property that is unset or shorter keeps the wait going.
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < int(4 * sizeof(uint32_t)))
            return false;
        // Left, right, top, bottom in device pixels; rounded to the window's own pixels as Qt does.
        const auto *sides = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        const qreal scale = window.devicePixelRatioF();
        // For example, at scale 2 a top extent of 44 device pixels adds 22; QMargins takes left,
        // top, right, bottom, hence indices 0, 2, 1, 3.
        const auto side = [&](int i) { return qRound(sides[i] / scale); };
        framed = window.geometry().marginsAdded(QMargins(side(0), side(2), side(1), side(3)));
        return true;
    }, timeoutMs);
    return found ? std::optional(framed) : std::nullopt;
}

bool framed(const QWidget &window, int timeoutMs)
{
    const std::optional<QRect> seen = frame(window, timeoutMs);
    // A frame equal to the geometry means all extents round to zero, which counts as not framed.
    return seen && *seen != window.geometry();
}

bool shows(const QPoint &at, const QColor &colour, int tolerance, int timeoutMs)
{
    return QTest::qWaitFor([&] {
        // Window 0 grabs from the whole screen, one pixel at `at`; each channel may differ by up
        // to `tolerance`.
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
    // A length of 0 asks only for the type, and a type of NONE means the property is not set.
    return property != XCB_ATOM_NONE && QTest::qWaitFor([&] {
        const auto reply = Xcb::owned(xcb_get_property_reply(
            c, xcb_get_property(c, false, xcb_window_t(window), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
        return reply && reply->type != XCB_ATOM_NONE;
    }, timeoutMs);
}
} // namespace DisplayWait
