#include "platform/TrayColors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
QByteArray cardinals(const std::vector<uint32_t> &values)
{
    return QByteArray(reinterpret_cast<const char *>(values.data()), qsizetype(values.size() * sizeof(uint32_t)));
}

TEST(TrayColorsTest, ForegroundIsTheFirstOfTheTraysSixteenBitColours)
{
    struct Case
    {
        const char *name;
        QByteArray value;
        std::optional<TrayColor> expected;
    };
    const Case cases[] = {
        {"all four colours", cardinals({0xffff, 0x8080, 0, 0xffff, 0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0}),
         TrayColor{0xffff, 0x8080, 0}},
        {"foreground only", cardinals({0x1010, 0x2020, 0x3030}), TrayColor{0x1010, 0x2020, 0x3030}},
        {"absent", QByteArray(), std::nullopt},
        {"too short", cardinals({0xffff, 0xffff}), std::nullopt},
        {"out of range", cardinals({0x10000, 0, 0}), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TrayColors::foregroundFromProperty(c.value), c.expected) << c.name;
}
} // namespace
