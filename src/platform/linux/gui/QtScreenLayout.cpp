/*
 * Reports the screens as QGuiApplication knows them, each as its name and QScreen::geometry in
 * Qt's device-independent pixels. Every method first checks that a QGuiApplication exists.
 */
#include "platform/linux/gui/QtScreenLayout.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {
ScreenLayout::Screen screenOf(const QScreen *screen) { return {screen->name(), screen->geometry()}; }
} // namespace

std::vector<ScreenLayout::Screen> QtScreenLayout::screens() const
{
    std::vector<Screen> result;
    if (!qGuiApp)
        return result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.push_back(screenOf(screen));
    return result;
}

std::optional<ScreenLayout::Screen> QtScreenLayout::screenUnderPointer() const
{
    if (!qGuiApp)
        return std::nullopt;
    const QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    // A pointer over no screen, such as a gap between screens, falls back to the primary screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screenOf(screen);
}

double QtScreenLayout::devicePixelRatio() const
{
    // Qt applies one scale factor to all screens of an X11 desktop.
    const QScreen *primary = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return primary ? primary->devicePixelRatio() : 1.0;
}
