/*
 * Tests SelectorGeometry's pure functions: windowCandidates filters a front-to-back desktop window
 * list down to the windows a display can offer and re-expresses their frames relative to that
 * display, while screenIndexUnder, screenRect and topInset map between global and screen
 * coordinates. Windows are built with the local window() helper, whose defaults give a name, an
 * owner and no opacity.
 */
#include "selector/SelectorGeometry.h"
#include "support/Listed.h"

#include <gtest/gtest.h>

using namespace SelectorGeometry;

namespace {
DesktopWindow window(uint32_t id, QRectF frame, QString name = QStringLiteral("w"), std::optional<double> opacity = {},
                     QString owner = QStringLiteral("App"))
{
    return {id, frame, std::move(name), std::move(owner), opacity};
}

// Reduces candidates to their ids so the kept order can be compared in one expression.
QList<uint32_t> ids(const QList<AreaSelectorState::WindowCandidate> &candidates)
{
    QList<uint32_t> out;
    for (const auto &c : candidates)
        out << c.id;
    return out;
}
} // namespace

TEST(SelectorGeometryTest, WindowCandidatesFollowTheFilters)
{
    // Two displays side by side: the right one starts at x 1440.
    const QRectF left(0, 0, 1440, 900);
    const QRectF right(1440, 0, 1280, 1024);
    struct Case
    {
        const char *name;
        DesktopWindow window;
        bool listed;
    };
    const std::vector<Case> cases{
        {"opacity 0.04", window(1, {10, 10, 200, 200}, QStringLiteral("a"), 0.04), false},
        {"opacity 0.05", window(2, {10, 10, 200, 200}, QStringLiteral("a"), 0.05), true},
        {"no opacity", window(3, {10, 10, 200, 200}), true},
        {"40 x 40", window(4, {10, 10, 40, 40}), true},
        {"39.5 x 300", window(5, {10, 10, 39.5, 300}), false},
        {"the overlay itself", window(6, {0, 0, 1440, 900}), false},
        {"entirely on the other display", window(7, {1500, 10, 300, 300}), false},
        {"touching the display's edge only", window(8, {1440, 10, 300, 300}), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The third argument 6 is the id of case 6, "the overlay itself", which is not listed; the
        // other cases fix the thresholds: opacity under 0.05 and a side under 40 exclude, and a
        // window must overlap the display by more than its edge.
        EXPECT_EQ(windowCandidates({c.window}, left, 6u).size(), c.listed ? 1 : 0);
    }

    // A window across both displays is listed on each, relative to each display's corner, unclipped.
    const auto across = window(9, {1300, 100, 400, 300});
    // With no overlay id, nothing is excluded by id.
    const auto onLeft = windowCandidates({across}, left, std::nullopt);
    const auto onRight = windowCandidates({across}, right, std::nullopt);
    ASSERT_EQ(onLeft.size(), 1);
    ASSERT_EQ(onRight.size(), 1);
    EXPECT_EQ(onLeft[0].frame, QRectF(1300, 100, 400, 300));
    // 1300 - 1440 = -140: the frame keeps its full 400 width, hanging off the right display's left
    // edge.
    EXPECT_EQ(onRight[0].frame, QRectF(-140, 100, 400, 300));

    // Order is kept: the front-most first.
    EXPECT_EQ(ids(windowCandidates({window(30, {0, 0, 100, 100}), window(20, {0, 0, 100, 100})}, left, std::nullopt)),
              (QList<uint32_t>{30, 20}));
}

TEST(SelectorGeometryTest, TitleIsTheNameElseTheApplication)
{
    const QRectF display(0, 0, 1440, 900);
    const auto titleOf = [&](QString name, QString owner) {
        // Builds one candidate and takes its title through Listed::first.
        return Listed::first(windowCandidates({window(1, {0, 0, 100, 100}, std::move(name), {}, std::move(owner))}, display, {})).title;
    };
    EXPECT_EQ(titleOf(QStringLiteral("notes.txt"), QStringLiteral("Gedit")), QStringLiteral("notes.txt"));
    EXPECT_EQ(titleOf(QString(), QStringLiteral("Gedit")), QStringLiteral("Gedit"));
    // With both the name and the owner empty, there is no title at all.
    EXPECT_EQ(titleOf(QString(), QString()), std::nullopt);
}

TEST(SelectorGeometryTest, ScreensAndCoordinates)
{
    const QList<QRectF> screens{{0, 0, 1440, 900}, {1440, 0, 1280, 1024}};
    // Screens are half-open: the left and top edges belong to a screen, the right and bottom ones
    // do not, and an empty list has no screen.
    EXPECT_EQ(screenIndexUnder(screens, {100, 100}), 0);
    EXPECT_EQ(screenIndexUnder(screens, {1440, 0}), 1) << "the left edge belongs to the screen";
    EXPECT_EQ(screenIndexUnder(screens, {1000, 900}), std::nullopt) << "the bottom edge does not";
    EXPECT_EQ(screenIndexUnder(screens, {2720, 10}), std::nullopt) << "nor the right edge";
    EXPECT_EQ(screenIndexUnder({}, {0, 0}), std::nullopt);

    EXPECT_EQ(screenRect({10, 20, 100, 50}, {0, 0, 1440, 900}), QRectF(10, 20, 100, 50));
    // screenRect adds the screen's origin: 10 + 1440 = 1450 and 20 - 200 = -180.
    EXPECT_EQ(screenRect({10, 20, 100, 50}, {1440, -200, 1280, 1024}), QRectF(1450, -180, 100, 50));

    // The inset is the available area's top minus the screen's top: -276 - (-300) = 24; a band at
    // the bottom or an area above the screen gives 0.
    EXPECT_EQ(topInset({0, 0, 1440, 900}, {0, 24, 1440, 876}), 24);
    EXPECT_EQ(topInset({1440, -300, 1280, 1024}, {1440, -276, 1280, 1000}), 24) << "wherever the screen lies";
    EXPECT_EQ(topInset({0, 0, 1440, 900}, {0, 0, 1440, 860}), 0) << "a bottom panel is no top band";
    EXPECT_EQ(topInset({0, 0, 1440, 900}, {0, -5, 1440, 900}), 0) << "never negative";
}
