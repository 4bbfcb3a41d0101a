/*
 * Checks that each Palette accessor returns an RGB colour whose four channels match a table within
 * one step of 16-bit precision. It also checks that repeated calls to an accessor return the same
 * object. Each Expected row pairs a name with the accessor and the channel values, and expectColor
 * checks one row.
 */
#include "widgets/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
struct Expected
{
    const char *name;
    // An accessor that returns a const reference, so the test can compare the addresses that two
    // calls return.
    const QColor &(*color)();
    double r, g, b, a;
};

// Channels are kept with 16 bits; anything closer than that is the same colour.
void expectColor(const QColor &c, const Expected &e)
{
    constexpr double tolerance = 1.0 / 65535.0;
    EXPECT_NEAR(c.redF(), e.r, tolerance) << e.name;
    EXPECT_NEAR(c.greenF(), e.g, tolerance) << e.name;
    EXPECT_NEAR(c.blueF(), e.b, tolerance) << e.name;
    EXPECT_NEAR(c.alphaF(), e.a, tolerance) << e.name;
    // Matching channel values are not enough: a colour kept in another spec fails here.
    EXPECT_EQ(c.spec(), QColor::Rgb) << e.name;
}
} // namespace

TEST(PaletteTest, FourteenColoursHaveTheirExactValues)
{
    const Expected table[] = {
        {"white", Palette::white, 1, 1, 1, 1},
        {"ink", Palette::ink, 0.07, 0.07, 0.09, 1},
        {"recordingRed", Palette::recordingRed, 1, 0.271, 0.227, 1},
        {"amber", Palette::amber, 1, 0.624, 0.039, 1},
        {"green", Palette::green, 0.188, 0.82, 0.345, 1},
        {"destructiveRed", Palette::destructiveRed, 1, 0.271, 0.227, 1},
        {"windowBackground", Palette::windowBackground, 0.1, 0.1, 0.12, 1},
        {"raisedBackground", Palette::raisedBackground, 0.14, 0.14, 0.16, 1},
        {"surface", Palette::surface, 0.12, 0.12, 0.14, 1},
        {"textPrimary", Palette::textPrimary, 1, 1, 1, 0.95},
        {"textSecondary", Palette::textSecondary, 1, 1, 1, 0.55},
        {"textTertiary", Palette::textTertiary, 1, 1, 1, 0.35},
        {"hairline", Palette::hairline, 1, 1, 1, 0.08},
        {"accent", Palette::accent, 24.0 / 255, 104.0 / 255, 191.0 / 255, 1},
    };
    for (const Expected &e : table) {
        expectColor(e.color(), e);
        // Passes only if the accessor hands back one lasting object, not a new colour on each
        // call.
        EXPECT_EQ(&e.color(), &e.color()) << e.name << " is made once";
    }
}
