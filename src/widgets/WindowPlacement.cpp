#include "widgets/WindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace WindowPlacement {
namespace {
// `wanted`, the start of a span of `length`, moved to lie in [start, start + available); a span
// longer than that starts at `start`.
int keptStart(int wanted, int start, int available, int length)
{
    return std::max(start, std::min(wanted, start + available - length));
}

// The start of a span of `length` centred in [start, start + available), kept inside it.
int centredStart(int start, int available, int length)
{
    return keptStart(start + (available - length) / 2, start, available, length);
}

const QScreen *screenOf(const QWidget &window)
{
    return window.isVisible() ? window.screen() : ScreenInfo::mainScreen();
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

QPoint keptInside(const QRect &frame, const QRect &available)
{
    return {keptStart(frame.left(), available.left(), available.width(), frame.width()),
            keptStart(frame.top(), available.top(), available.height(), frame.height())};
}

QSize fittedToScreen(const QWidget &window, const QSize &wanted)
{
    const QScreen *screen = screenOf(window);
    if (!screen)
        return wanted;
    return fittedSize(wanted, expectedFrame(window), screen->availableGeometry());
}

void fitToScreen(QWidget &window, const QSize &wanted, bool fixed)
{
    const QSize size = fittedToScreen(window, wanted);
    if (fixed) {
        window.setFixedSize(size);
    } else {
        window.setMinimumSize(window.minimumSize().boundedTo(size));
        window.resize(size);
    }
    const QScreen *screen = screenOf(window);
    if (!window.isVisible() || !screen)
        return;
    // The frame as it now stands: its top-left where the window manager put it.
    const QRect frame(window.frameGeometry().topLeft(), size.grownBy(expectedFrame(window)));
    const QPoint topLeft = keptInside(frame, screen->availableGeometry());
    if (topLeft != frame.topLeft())
        window.move(topLeft);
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
