#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <optional>

// A colour a system tray asks its icons to draw with, 16 bits per channel.
struct TrayColor
{
    quint16 red = 0;
    quint16 green = 0;
    quint16 blue = 0;
    bool operator==(const TrayColor &) const = default;
};

// The colours a system tray asks its icons to draw with (the tray host's _NET_SYSTEM_TRAY_COLORS
// on X11), so that a one-colour icon matches the panel it sits on.
namespace TrayColors {
// Reads the tray's foreground colour now; none when there is no tray host, or it does not say.
using ForegroundSource = std::function<std::optional<TrayColor>()>;

// The foreground colour in the property's raw value: CARDINALs (32 bits each, in the host's byte
// order) red, green, blue from 0 to 0xffff, then further colours we do not use.
std::optional<TrayColor> foregroundFromProperty(const QByteArray &value);
} // namespace TrayColors
