#include "platform/linux/MacroblockMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// The map as rows of '.' (unchanged) and 'x' (changed), joined by '/'.
std::string picture(const MacroblockMap &map)
{
    std::string text;
    for (int row = 0; row < map.rows(); ++row) {
        if (row > 0)
            text += '/';
        for (int column = 0; column < map.columns(); ++column)
            text += map.isConstant(column, row) ? '.' : 'x';
    }
    return text;
}

TEST(MacroblockMap, MarksEveryBlockAnAreaTouchesAndNoOther)
{
    // 50 x 34 pixels: 4 x 3 blocks, the last column and row only partly covered by the picture.
    struct Case
    {
        const char *name;
        std::vector<QRect> areas;
        const char *expected;
    };
    const Case cases[] = {
        {"nothing changed", {}, "..../..../...."},
        {"one pixel", {QRect(0, 0, 1, 1)}, "x.../..../...."},
        {"exactly one block", {QRect(16, 16, 16, 16)}, "..../.x../...."},
        {"one pixel over each edge", {QRect(15, 15, 2, 2)}, "xx../xx../...."},
        {"the last, partial block", {QRect(49, 33, 1, 1)}, "..../..../...x"},
        {"partly outside", {QRect(40, 30, 100, 100)}, "..../..xx/..xx"},
        {"wholly outside", {QRect(-10, -10, 5, 5), QRect(50, 0, 4, 4)}, "..../..../...."},
        {"empty", {QRect()}, "..../..../...."},
        {"several areas", {QRect(0, 33, 50, 1), QRect(20, 0, 1, 1)}, ".x../..../xxxx"},
    };
    for (const Case &c : cases) {
        MacroblockMap map(50, 34);
        for (const QRect &area : c.areas)
            map.markChanged(area);
        EXPECT_EQ(picture(map), c.expected) << c.name;
        EXPECT_EQ(map.constant().size(), 12u) << c.name;
    }
}

TEST(MacroblockMap, SizesRoundUpAndResetForgetsTheChanges)
{
    MacroblockMap map(322, 242); // an odd screen area, padded by one pixel each way
    EXPECT_EQ(map.columns(), 21);
    EXPECT_EQ(map.rows(), 16);
    map.markChanged(QRect(0, 0, 322, 242));
    EXPECT_EQ(std::count(map.constant().begin(), map.constant().end(), 0), 21 * 16);
    map.reset();
    EXPECT_EQ(std::count(map.constant().begin(), map.constant().end(), 1), 21 * 16);
    // Raster order: the flag of block (column 3, row 2).
    map.markChanged(QRect(3 * 16, 2 * 16, 1, 1));
    EXPECT_EQ(map.constant()[2 * 21 + 3], 0);
}
} // namespace
