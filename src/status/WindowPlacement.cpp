#include "status/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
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

QSize fittedSize(const QSize &wanted, const QMargins &frame, const QRect &available)
{
    const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    return wanted.boundedTo(room);
}

QSize fittedToScreen(const QWidget &window, const QSize &wanted)
{
    const QScreen *screen = window.isVisible() ? window.screen() : ScreenInfo::mainScreen();
    if (!screen)
        return wanted;
    return fittedSize(wanted, expectedFrame(window), screen->availableGeometry());
}

QMargins expectedFrame(const QWidget &window)
{
    if (const QWindow *handle = window.windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    // Not framed yet: the style's idea of a title bar, so that the title bar is never placed
    // off the area (a window manager that places the frame's corner there puts it lower instead),
    // and room for borders and a resize handle (5 pixels under openbox), so that they fit too.
    const int border = 6;
    return QMargins(border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), border, border);
}

void centreOnMainScreen(QWidget &window)
{
    const QMargins margins = expectedFrame(window);
    const QScreen *primary = QGuiApplication::primaryScreen();
    const auto topLeft =
        centredTopLeft(ScreenInfo::all(), QCursor::pos(), primary ? primary->name() : QString(), window.size().grownBy(margins));
    if (topLeft)
        window.setGeometry(QRect(*topLeft + QPoint(margins.left(), margins.top()), window.size()));
}
} // namespace WindowPlacement
