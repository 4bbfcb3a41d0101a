/*
 * Checks the selector's action bar geometry as pure functions of a selection and a view size:
 * where the bar goes, how it splits into microphone chip and record button, where the microphone
 * menu opens and how tall it is, the menu's items, and which row a point falls on.
 */
#include "selector/ActionBarGeometry.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace ActionBarGeometry;

namespace {
constexpr double W = 1440;
constexpr double H = 900;
} // namespace

TEST(ActionBarGeometryTest, TheBarStandsBelowAboveOrOnTheBottomMargin)
{
    struct Case
    {
        const char *name;
        QRectF selection;
        double width;
        QRectF bar;
    };
    // The 292-wide bar is centred on the selection 14 below it, else 14 above, else 8 above the
    // view's bottom, and kept 8 from the sides: centre 200 gives x 200 − 146 = 54 and y 300 + 14 =
    // 314; in a view 300 wide the right limit 300 − 8 − 292 = 0 overrides the left one.
    const std::vector<Case> cases{
        {"below the selection", {100, 100, 200, 200}, W, {54, 314, 292, 40}},
        {"no room below: above", {100, 500, 200, 380}, W, {54, 446, 292, 40}},
        {"the whole view: on the bottom margin", {0, 0, 1440, 900}, W, {574, 852, 292, 40}},
        {"hugging the left edge", {0, 100, 120, 120}, W, {8, 234, 292, 40}},
        {"hugging the right edge", {1320, 100, 120, 120}, W, {1140, 234, 292, 40}},
        {"a view 300 wide: the right clamp wins", {100, 100, 150, 150}, 300, {0, 264, 292, 40}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(actionBarOrigin(c.selection, c.width, H), c.bar);
    }
    // The 168-wide chip, an 8 gap, then the 116-wide button: 54 + 168 + 8 = 230, ending at the
    // bar's right edge 346.
    const QRectF bar = actionBarOrigin({100, 100, 200, 200}, W, H);
    EXPECT_EQ(micChipRect(bar), QRectF(54, 314, 168, 40));
    EXPECT_EQ(recordButtonRect(bar), QRectF(230, 314, 116, 40));
}

TEST(ActionBarGeometryTest, MenuOpensBelowTheBarElseAbove)
{
    // The menu opens 6 below the bar (314 + 40 + 6 = 360) with 30 per row and 6 padding at each
    // end, so 3 rows give 102 and 1 row 42; with no room it sits 6 above the bar, 852 − 6 − 102 =
    // 744.
    EXPECT_EQ(micMenuRect(3, {100, 100, 200, 200}, W, H), QRectF(54, 360, 168, 102));
    EXPECT_EQ(micMenuRect(3, {0, 0, 1440, 900}, W, H), QRectF(574, 744, 168, 102));
    EXPECT_EQ(micMenuRect(1, {100, 100, 200, 200}, W, H).height(), 42);
    // Taller than the room above the bar: it starts on the top margin.
    EXPECT_EQ(micMenuRect(40, {0, 0, 1440, 900}, W, H).top(), 8);

    const auto items = micMenuItems({{QStringLiteral("usb"), QStringLiteral("USB Mic")}});
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, QString());
    EXPECT_EQ(items[0].name, QStringLiteral("System Default"));
    EXPECT_EQ(items[1].id, QStringLiteral("usb"));
    EXPECT_EQ(micMenuItems({}).size(), 1);
}

TEST(ActionBarGeometryTest, MenuRowUnderThePointer)
{
    const QRectF menu(54, 360, 168, 102);
    struct Case
    {
        QPointF point;
        std::optional<int> row;
    };
    // Rows start at 360 + 6 = 366 and are 30 high, so 396 begins row 1 and 456 is bottom padding;
    // across, 54 is inside and 54 + 168 = 222 is outside.
    const std::vector<Case> cases{
        {{100, 366}, 0},     {{100, 395.9}, 0},       {{100, 396}, 1}, {{100, 455}, 2},
        {{100, 456}, std::nullopt}, // bottom padding
        {{100, 363}, std::nullopt}, // top padding
        {{222, 400}, std::nullopt}, // the right edge is outside
        {{54, 400}, 1},             // the left edge is inside
        {{100, 462}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(micMenuRowIndex(c.point, menu, 3), c.row);
    }
}
