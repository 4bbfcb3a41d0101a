/*
 * Checks that SelectionRect equality compares rectangle, screen name and target exactly, and that
 * localRect shifts a global rectangle by a screen's top-left.
 */
#include "pipeline/SelectionRect.h"

#include <gtest/gtest.h>

namespace {
// Every made selection shares the rect 100,50 (400 by 300), so comparisons differ only in screen
// and target.
SelectionRect make(SelectionRect::Target target, std::optional<QString> screen = QStringLiteral("HDMI-1"))
{
    return SelectionRect{QRectF(100, 50, 400, 300), std::move(screen), std::move(target)};
}
} // namespace

TEST(SelectionRectTest, EqualityComparesRectangleScreenAndTarget)
{
    const auto area = make(SelectionRect::Target::area());
    const auto window = make(SelectionRect::Target::window(7, QStringLiteral("Editor")));

    EXPECT_NE(area, window) << "an area never equals a window with the same rectangle";
    EXPECT_NE(window, make(SelectionRect::Target::window(7, QStringLiteral("Other"))));
    EXPECT_EQ(make(SelectionRect::Target::window(7, std::nullopt)), make(SelectionRect::Target::window(7, std::nullopt)));
    // An absent window title differs from an empty one.
    EXPECT_NE(make(SelectionRect::Target::window(7, std::nullopt)), make(SelectionRect::Target::window(7, QString())));
    // A missing screen name differs from a named screen.
    EXPECT_NE(area, make(SelectionRect::Target::area(), std::nullopt));

    auto nudged = area;
    nudged.rect.setX(100.0000000001); // QRectF's fuzzy comparison would call these equal
    EXPECT_NE(area, nudged);
}

TEST(SelectionRectTest, LocalRectIsRelativeToTheScreensTopLeft)
{
    const auto sel = SelectionRect{QRectF(1540, 120, 400, 300), QStringLiteral("DP-2"), SelectionRect::Target::area()};
    // 1540 - 1440 gives x 100; the screen's top is 0, so y stays 120.
    EXPECT_EQ(sel.localRect(QRectF(1440, 0, 1920, 1080)), QRectF(100, 120, 400, 300));
}
