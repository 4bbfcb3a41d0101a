#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QScreen;

// A screen as the placement rules see it: its name (QScreen::name(), the output name) and its
// whole and available geometry in global logical coordinates (origin at the top-left of the
// virtual desktop, y downwards).
struct ScreenInfo
{
    QString name;
    QRect geometry;
    QRect availableGeometry;

    static ScreenInfo of(const QScreen *screen);
    // Every screen in the system's order.
    static QList<ScreenInfo> all();
    // The index in `all()` of the "main" screen: the one under the pointer, else the primary one;
    // none when there is no screen at all.
    static std::optional<qsizetype> mainIndex(const QList<ScreenInfo> &screens, const QPoint &pointer, const QString &primaryName);
    // The live main screen (under the pointer, else the primary screen), or null.
    static QScreen *mainScreen();

    bool operator==(const ScreenInfo &) const = default;
};
