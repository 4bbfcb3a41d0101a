/*
 * Reads the first three 32-bit values of the raw property, in host byte order, as a colour with 16
 * bits per channel.
 */
#include "platform/TrayColors.h"

#include <cstdint>
#include <cstring>

namespace TrayColors {

std::optional<TrayColor> foregroundFromProperty(const QByteArray &value)
{
    constexpr qsizetype components = 3;
    if (value.size() < qsizetype(components * sizeof(uint32_t)))
        return std::nullopt;
    uint32_t rgb[components];
    std::memcpy(rgb, value.constData(), sizeof(rgb));
    for (const uint32_t c : rgb) {
        // A value above 0xffff would be truncated by the quint16 casts below.
        if (c > 0xffff)
            return std::nullopt; // not a colour of this format
    }
    return TrayColor{quint16(rgb[0]), quint16(rgb[1]), quint16(rgb[2])};
}

} // namespace TrayColors
