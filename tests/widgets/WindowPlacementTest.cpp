/*
 * Exercises three WindowPlacement functions through tables of cases. centredTopLeft centres a
 * frame in the available area of the screen under the pointer, or else of the screen named as
 * primary, and gives no point when there are no screens. fittedSize shrinks a wanted size until it
 * and the frame margins fit an area. keptInside moves a rectangle back into an area by no more
 * than it overhangs.
 */
#include "widgets/WindowPlacement.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(WindowPlacement, CentredInTheAvailableAreaOfTheScreenUnderThePointerElseThePrimary)
{
    // A primary screen with a 28 px panel on top, and a second one left of it with a panel at its bottom.
    const ScreenInfo primary{QStringLiteral("DP-1"), QRect(0, 0, 1440, 900), QRect(0, 28, 1440, 872)};
    // Lies at x -1920 to -1, and its bottom panel leaves 1040 of its 1080 rows available.
    const ScreenInfo left{QStringLiteral("HDMI-1"), QRect(-1920, 0, 1920, 1080), QRect(-1920, 0, 1920, 1040)};
    const QList<ScreenInfo> both{left, primary};
    struct Case
    {
        const char *name;
        QList<ScreenInfo> screens;
        QPoint pointer;
        QSize frame;
        std::optional<QPoint> expected;
    };
    // Worked example for the first row: (1440-580)/2 = 430 and 28+(872-500)/2 = 214. For the odd
    // row, 429.5 and 28+185.5 both round down. A frame taller or wider than the area starts at the
    // area's top or left edge.
    const Case cases[] = {
        {"one screen: centred below its panel", {primary}, QPoint(3, 3), QSize(580, 500), QPoint(430, 214)},
        {"the screen under the pointer", both, QPoint(-100, 500), QSize(580, 500), QPoint(-1250, 270)},
        {"pointer on no screen: the primary", both, QPoint(5000, 5000), QSize(580, 500), QPoint(430, 214)},
        {"taller than the area: from its top, under the panel", {primary}, QPoint(3, 3), QSize(720, 960), QPoint(360, 28)},
        {"wider than the area: from its left", both, QPoint(-5, 5), QSize(2000, 400), QPoint(-1920, 320)},
        {"odd leftover: the same half pixel every time", {primary}, QPoint(3, 3), QSize(581, 501), QPoint(429, 213)},
        {"no screen at all", {}, QPoint(3, 3), QSize(580, 500), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowPlacement::centredTopLeft(c.screens, c.pointer, QStringLiteral("DP-1"), c.frame), c.expected) << c.name;
}

TEST(WindowPlacement, NoWindowIsLargerThanTheAvailableAreaWithItsFrame)
{
    // 2 px across and 25 px down are taken by the frame.
    const QMargins frame(1, 24, 1, 1);
    struct Case
    {
        const char *name;
        QSize wanted;
        QRect available;
        QSize expected;
    };
    // Worked example: in a 720 by 450 area the height becomes 450-25 = 425 and the width at most
    // 720-2 = 718. In the 10 by 20 area the height would be -5, so it is kept at 1.
    const Case cases[] = {
        {"room enough: as asked", QSize(580, 560), QRect(0, 28, 1440, 872), QSize(580, 560)},
        {"1440 by 900 at twice the scale: no higher than the area under the title bar", QSize(580, 560),
         QRect(0, 0, 720, 450), QSize(580, 425)},
        {"below a panel of the half-size screen", QSize(580, 560), QRect(0, 14, 720, 436), QSize(580, 411)},
        {"as wide as the screen: the borders too must fit", QSize(720, 720), QRect(0, 0, 720, 450), QSize(718, 425)},
        {"a second screen left of the primary one", QSize(720, 720), QRect(-1280, 0, 1280, 700), QSize(720, 675)},
        {"an area smaller than the frame: still a window", QSize(580, 560), QRect(0, 0, 10, 20), QSize(8, 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowPlacement::fittedSize(c.wanted, frame, c.available), c.expected) << c.name;
}

TEST(WindowPlacement, AWindowThatGrewIsMovedBackInsideTheAreaNoFurtherThanNeeded)
{
    using WindowPlacement::keptInside;
    // The 1440 by 900 screen at twice the scale.
    const QRect half(0, 0, 720, 450);
    EXPECT_EQ(keptInside(QRect(70, 14, 582, 431), half), QPoint(70, 14)) << "inside: stays";
    // The bottom at 14+450 = 464 is 14 past 450, so the top moves up 14.
    EXPECT_EQ(keptInside(QRect(69, 14, 582, 450), half), QPoint(69, 0)) << "grew past the bottom: lifted by as much";
    // The right edge at 300+582 = 882 is 162 past 720, so x moves left 162.
    EXPECT_EQ(keptInside(QRect(300, 10, 582, 300), half), QPoint(138, 10)) << "grew past the right edge";
    EXPECT_EQ(keptInside(QRect(69, 14, 582, 500), half), QPoint(69, 0)) << "higher than the area: from its top";
    EXPECT_EQ(keptInside(QRect(100, 10, 580, 400), QRect(0, 28, 1440, 872)), QPoint(100, 28)) << "above the area, under a panel";
    // The left area's right edge is x = 0, so x = -580. The bottom at 1360 is 280 past 1080, so y
    // = 620.
    EXPECT_EQ(keptInside(QRect(-500, 900, 580, 460), QRect(-1920, 0, 1920, 1080)), QPoint(-580, 620))
        << "a second screen left of the primary one";
}

} // namespace
