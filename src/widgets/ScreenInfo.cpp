/*
 * Copies QScreen data into ScreenInfo values and picks a main screen: the one containing the
 * pointer, else the one named as primary, else the first.
 */
#include "widgets/ScreenInfo.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

ScreenInfo ScreenInfo::of(const QScreen *screen)
{
    return {screen->name(), screen->geometry(), screen->availableGeometry()};
}

QList<ScreenInfo> ScreenInfo::all()
{
    QList<ScreenInfo> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(of(screen));
    return screens;
}

std::optional<qsizetype> ScreenInfo::mainIndex(const QList<ScreenInfo> &screens, const QPoint &pointer, const QString &primaryName)
{
    // Where screens overlap, the first in list order that contains the pointer wins.
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (screens[i].geometry.contains(pointer))
            return i;
    }
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (screens[i].name == primaryName)
            return i;
    }
    if (!screens.isEmpty())
        return 0;
    return std::nullopt;
}

QScreen *ScreenInfo::mainScreen()
{
    // screenAt gives null when the pointer lies on no screen, and the primary screen is used
    // instead.
    if (QScreen *underPointer = QGuiApplication::screenAt(QCursor::pos()))
        return underPointer;
    return QGuiApplication::primaryScreen();
}
