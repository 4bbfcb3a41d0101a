#pragma once

#include <QObject>

// Whether the desktop composites windows, so that a translucent window is drawn blended with
// what lies beneath. Without a compositing manager an X11 server shows a translucent window's
// colours as opaque. One per process, made with the platform; windows that care are handed it
// (none given means a desktop that always composites, as Wayland and headless platforms do).
class DesktopCompositing : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Asks the display each time (a compositor may start or stop at any moment).
    virtual bool isActive() const = 0;

    // Whether `compositing` composites; a missing service means it always does.
    static bool isActive(const DesktopCompositing *compositing) { return !compositing || compositing->isActive(); }

signals:
    // A compositing manager started or stopped, as the display reports it (no polling).
    void activeChanged(bool active);
};
