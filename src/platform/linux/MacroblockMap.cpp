/*
 * Keeps one byte per 16x16 macroblock, set to 1 at construction and by reset() and cleared by
 * markChanged(); columns and rows round up, so a block the picture only partly covers still has
 * its own byte.
 */
#include "platform/linux/MacroblockMap.h"

#include <algorithm>
#include <cstring>

MacroblockMap::MacroblockMap(int width, int height)
    : m_width(std::max(0, width))
    , m_height(std::max(0, height))
    , m_columns((m_width + blockSize - 1) / blockSize)
    , m_rows((m_height + blockSize - 1) / blockSize)
    , m_constant(size_t(m_columns) * m_rows, 1)
{
}

void MacroblockMap::reset() { std::fill(m_constant.begin(), m_constant.end(), uint8_t(1)); }

void MacroblockMap::markChanged(const QRect &area)
{
    const QRect inside = area.intersected(QRect(0, 0, m_width, m_height));
    if (inside.isEmpty())
        return;
    // An area with x from 10 to 40 clears columns 0 to 2, since right() is inclusive.
    const int left = inside.left() / blockSize;
    const int right = inside.right() / blockSize; // inclusive
    for (int row = inside.top() / blockSize; row <= inside.bottom() / blockSize; ++row)
        std::memset(m_constant.data() + size_t(row) * m_columns + left, 0, size_t(right - left + 1));
}
