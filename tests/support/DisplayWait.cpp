#include "support/DisplayWait.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>

namespace DisplayWait {
void sync()
{
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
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
} // namespace DisplayWait
