#pragma once

#include <QByteArray>
#include <QColor>

#include <optional>

// The colours a system tray asks its icons to draw with (the tray host's _NET_SYSTEM_TRAY_COLORS
// on X11), so that a one-colour icon matches the panel it sits on.
namespace TrayColors {
// The tray's foreground colour; none when there is no tray host, or it does not say.
std::optional<QColor> foreground();

// The foreground colour in the property's raw value: CARDINALs (32 bits each, in the host's byte
// order) red, green, blue from 0 to 0xffff, then further colours we do not use.
std::optional<QColor> foregroundFromProperty(const QByteArray &value);
} // namespace TrayColors
