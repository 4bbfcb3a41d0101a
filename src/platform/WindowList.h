#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One top-level window as the window manager lists it.
struct DesktopWindow
{
    uint32_t id = 0;   // the X11 client window id
    QRectF frame;      // global logical coordinates, the window manager's decorations included
    QString name;      // its title; empty when it has none
    QString ownerName; // its application's name; empty when unknown
    std::optional<double> opacity; // 0 to 1, when the window sets one
};

// The desktop's windows, for picking one to record.
class WindowListService
{
public:
    virtual ~WindowListService() = default;
    // The windows on screen now, front-most first. Hidden and minimised windows, windows on
    // another desktop, docks and the desktop itself are left out. Empty when nothing is known.
    virtual std::vector<DesktopWindow> onScreenWindows() = 0;
};
