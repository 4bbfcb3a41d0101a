#pragma once

#include <QObject>

#include <optional>

// Whether the desktop composites windows, so that a translucent window is drawn blended with
// what lies beneath. Without a compositing manager an X11 server shows a translucent window's
// colours as opaque.
namespace DesktopCompositing {
// Asks the display each time (a compositor may start or stop at any moment). Displays that
// always composite (Wayland) and headless platforms answer true.
bool isActive();

// Tells when a compositing manager starts or stops, as the display reports it (no polling).
class Watcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void activeChanged(bool active);
};

// The process-wide watcher; made on first use (the application object must exist by then).
Watcher &watcher();

// Tests fix the answer (none: ask the display again); a change is announced by the watcher.
void setOverrideForTesting(std::optional<bool> active);
} // namespace DesktopCompositing
