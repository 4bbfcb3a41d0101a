#pragma once

#include <QRect>

#include <cstdint>
#include <vector>

// Which 16x16 macroblocks of a picture are still as they were in the previous one, so that the
// encoder can code them as skipped without looking at them. Sizes and areas are in the encoder's
// picture pixels (padding included); a macroblock that the picture covers only in part counts
// too (the encoder fills it from the picture's edge).
class MacroblockMap
{
public:
    static constexpr int blockSize = 16;

    MacroblockMap(int width, int height);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }

    // Every macroblock unchanged, as before a new picture's changes are marked.
    void reset();
    // The macroblocks this area touches have changed (parts outside the picture are ignored).
    void markChanged(const QRect &area);
    bool isConstant(int column, int row) const { return m_constant[size_t(row) * m_columns + column] != 0; }
    // One byte per macroblock in raster order: 1 where unchanged, 0 where changed.
    const std::vector<uint8_t> &constant() const { return m_constant; }

private:
    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    std::vector<uint8_t> m_constant;
};
