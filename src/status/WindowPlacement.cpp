#include "status/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowPlacement {
namespace {
// The start of a span of `length` centred in [start, start + available), kept inside it.
int centredStart(int start, int available, int length)
{
    const int centred = start + (available - length) / 2;
    return std::max(start, std::min(centred, start + available - length));
}

} // namespace

std::optional<QPoint> centredTopLeft(const QList<ScreenInfo> &screens, const QPoint &pointer, const QString &primaryName,
                                     const QSize &frameSize)
{
    const std::optional<qsizetype> main = ScreenInfo::mainIndex(screens, pointer, primaryName);
    if (!main)
        return std::nullopt;
    const QRect area = screens[*main].availableGeometry;
    return QPoint(centredStart(area.left(), area.width(), frameSize.width()),
                  centredStart(area.top(), area.height(), frameSize.height()));
}

void centreOnMainScreen(QWidget &window)
{
    // A hidden window has no frame yet (or no more): the window manager adds its title bar and
    // borders around the client area, which may then sit off the centre by half of them.
    const QMargins margins = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const QSize frame = window.size().grownBy(margins);
    const QScreen *primary = QGuiApplication::primaryScreen();
    const auto topLeft = centredTopLeft(ScreenInfo::all(), QCursor::pos(), primary ? primary->name() : QString(), frame);
    if (topLeft)
        window.setGeometry(QRect(*topLeft + QPoint(margins.left(), margins.top()), window.size()));
}
} // namespace WindowPlacement
