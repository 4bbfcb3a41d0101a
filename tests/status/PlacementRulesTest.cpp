/*
 * Checks the pure placement rules that position the status pill, the tray panel and its submenus,
 * and the recording focus window, using fixed rectangles and no real screens. PillPlacement
 * centres the pill near the top of an area and bounds its size. PanelPlacement puts the panel
 * under or over its tray icon, or next to the pointer when the icon's place is unknown, and keeps
 * it inside the area. RecordingFocusGeometry chooses the screen for a selection, converts the
 * selection into that screen's coordinates, and builds either the dimming shape around it or a
 * thin frame around it.
 */
#include "status/PanelPlacement.h"
#include "status/PillPlacement.h"
#include "status/RecordingFocusGeometry.h"
#include "widgets/ScreenInfo.h"

#include <gtest/gtest.h>

namespace {

// The expected x is the area's left edge plus half the leftover width, and y is 24 below the
// area's top. For example, in the third case -1920 + (1920 - 500) / 2 = -1210.
TEST(PillPlacement, CentredOnTheAvailableAreaTwentyFourBelowItsTop)
{
    struct Case
    {
        QRect available;
        QSize size;
        QRect expected;
    };
    // In the odd-width case (1441 - 392) / 2 is 524.5, and the expected 524 shows that the half
    // pixel is dropped toward the left.
    const Case cases[] = {
        {QRect(0, 0, 1440, 900), QSize(392, 50), QRect(524, 24, 392, 50)},
        // Below a top panel of 28 px.
        {QRect(0, 28, 1440, 872), QSize(392, 50), QRect(524, 52, 392, 50)},
        // A second screen left of the primary one.
        {QRect(-1920, 0, 1920, 1080), QSize(500, 320), QRect(-1210, 24, 500, 320)},
        // An odd width: half a pixel is dropped the same way every time.
        {QRect(0, 0, 1441, 900), QSize(392, 50), QRect(524, 24, 392, 50)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PillPlacement::frame(c.available, c.size), c.expected) << c.available.x() << "," << c.available.width();
}

TEST(PillPlacement, TheRoomIsTheAreaLessTwentyFourOnEverySide)
{
    // 24 is taken off each side, so 48 comes off each dimension: 1440 - 48 = 1392 and 900 - 48 =
    // 852.
    EXPECT_EQ(PillPlacement::room(QRect(0, 0, 1440, 900)), QSize(1392, 852));
    EXPECT_EQ(PillPlacement::room(QRect(0, 0, 720, 450)), QSize(672, 402)) << "1440 by 900 at twice the scale";
    EXPECT_EQ(PillPlacement::room(QRect(0, 14, 640, 346)), QSize(592, 298)) << "1280 by 720 at twice the scale, under a panel";
    // 30 - 48 and 40 - 48 would be negative, so each side is raised to 1.
    EXPECT_EQ(PillPlacement::room(QRect(0, 0, 30, 40)), QSize(1, 1)) << "still a pill";
}

// With a known icon, the panel's left edge lines up with the icon and its top sits 4 below the
// icon's bottom, for example 2 + 24 + 4 = 30. The left edge is pulled back to 1440 - 260 = 1180
// when the panel would run past the right side. With no icon, the panel is centred on the pointer
// (700 - 130 = 570) and starts 4 below it. It flips above when 420 more would pass the area's
// bottom at 900.
TEST(PanelPlacement, UnderTheIconAboveItNearThePointerAndAlwaysInside)
{
    const QRect screen(0, 28, 1440, 872); // below a 28 px top panel
    const QSize panel(260, 420);
    struct Case
    {
        const char *name;
        QRect icon;
        QPoint pointer;
        QRect available;
        QPoint expected;
    };
    // In the last case neither side fits: 304 + 420 passes 600, and 300 - 4 - 420 is negative. The
    // panel is then pinned to the area's bottom, 600 - 420 = 180.
    const Case cases[] = {
        {"icon in a top panel", QRect(1000, 2, 22, 24), QPoint(5, 5), screen, QPoint(1000, 30)},
        {"icon at the right edge: kept inside", QRect(1417, 1, 22, 26), QPoint(5, 5), screen, QPoint(1180, 31)},
        {"icon in a bottom panel: above it", QRect(700, 875, 22, 24), QPoint(5, 5), QRect(0, 0, 1440, 872),
         QPoint(700, 875 - 4 - 420)},
        {"unknown icon place: under the pointer", QRect(), QPoint(700, 300), screen, QPoint(570, 304)},
        {"unknown icon place, pointer low: above it", QRect(), QPoint(700, 850), screen, QPoint(570, 850 - 4 - 420)},
        {"unknown icon place, pointer in a corner", QRect(), QPoint(1439, 29), screen, QPoint(1180, 33)},
        {"no room below nor above: kept inside", QRect(), QPoint(700, 300), QRect(0, 0, 1440, 600), QPoint(570, 180)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelPlacement::topLeft(c.icon, c.pointer, panel, c.available), c.expected) << c.name;
}

// frame() applies the same placement but cuts the height to the area's height. A 394-high panel on
// a 360-high area becomes 360 tall from y = 0, and the x of 600 is pulled back to 640 - 260 = 380.
TEST(PanelPlacement, NeverLargerThanTheAvailableArea)
{
    // The 1280 by 720 screen at twice the scale, the icon in a tray at its top.
    const QRect small(0, 0, 640, 360);
    const QRect icon(600, 0, 14, 14);
    EXPECT_EQ(PanelPlacement::frame(icon, QPoint(5, 5), QSize(260, 394), small), QRect(380, 0, 260, 360))
        << "as high as the screen, from its top";
    // 300 fits, so the panel keeps its height and starts at 0 + 14 + 4 = 18.
    EXPECT_EQ(PanelPlacement::frame(icon, QPoint(5, 5), QSize(260, 300), small), QRect(380, 18, 260, 300))
        << "room enough: its own height under the icon";
    EXPECT_EQ(PanelPlacement::frame(QRect(), QPoint(300, 200), QSize(260, 394), QRect(0, 14, 640, 346)), QRect(170, 14, 260, 346))
        << "under a panel of the small screen";
}

// A submenu starts level with its row and opens at the row's right edge (600 + 260 = 860). It
// opens on the left (1170 - 200 = 970) when the right side lacks room. When neither side fits it
// is pinned to 1440 - 200 = 1240. It is lifted to 900 - 130 = 770 when 860 + 130 would pass the
// bottom.
TEST(PanelPlacement, SubmenuBesideItsRowRightElseLeftAndInside)
{
    const QRect screen(0, 28, 1440, 872);
    const QSize menu(200, 130);
    struct Case
    {
        const char *name;
        QRect row;
        QPoint expected;
    };
    const Case cases[] = {
        {"room on the right", QRect(600, 300, 260, 26), QPoint(860, 300)},
        {"panel at the right edge: on the left", QRect(1170, 300, 260, 26), QPoint(970, 300)},
        {"no room on either side: kept inside", QRect(100, 300, 1300, 26), QPoint(1240, 300)},
        {"near the bottom: lifted", QRect(600, 860, 260, 26), QPoint(860, 770)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PanelPlacement::submenuTopLeft(c.row, menu, screen), c.expected) << c.name;
}

// The expected order is: a screen whose name matches the selection's, then the first screen whose
// rectangle truly overlaps the selection, then the given main index. Edges that only touch, and
// rectangles of zero width, count as no overlap.
TEST(RecordingFocusGeometry, ScreenByNameThenByIntersectionThenMain)
{
    const QList<ScreenInfo> screens = {
        {QStringLiteral("HDMI-1"), QRect(-1920, 0, 1920, 1080), {}},
        {QStringLiteral("DP-1"), QRect(0, 0, 1440, 900), {}},
        {QStringLiteral("DP-2"), QRect(1440, 0, 1280, 1024), {}},
    };
    const std::optional<qsizetype> main = 1;
    struct Case
    {
        const char *name;
        SelectionRect selection;
        std::optional<qsizetype> expected;
    };
    const auto sel = [](QRectF rect, std::optional<QString> screen) {
        return SelectionRect{rect, std::move(screen), SelectionRect::Target::area()};
    };
    // The third case overlaps DP-1 (up to x 1440) and DP-2 (from x 1440). The earlier screen in
    // the list wins, giving index 1.
    const Case cases[] = {
        {"name wins over the rectangle", sel(QRectF(100, 100, 50, 50), QStringLiteral("DP-2")), 2},
        {"unknown name: the screen the rectangle is on", sel(QRectF(-1500, 100, 400, 300), QStringLiteral("gone")), 0},
        {"no name: the first intersecting screen", sel(QRectF(1400, 10, 100, 100), std::nullopt), 1},
        {"touching a corner and an edge only", sel(QRectF(1440, 1024, 100, 100), std::nullopt), main},
        {"touching an edge from outside", sel(QRectF(-2020, 0, 100, 100), std::nullopt), main},
        {"empty rectangle inside a screen", sel(QRectF(1500, 100, 0, 50), std::nullopt), main},
        {"nowhere: the main screen", sel(QRectF(5000, 5000, 10, 10), std::nullopt), main},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RecordingFocusGeometry::screenIndexFor(c.selection, screens, main), c.expected) << c.name;

    // With no screens and no main index there is nothing to choose, so the result is empty and not
    // an index.
    EXPECT_EQ(RecordingFocusGeometry::screenIndexFor(sel(QRectF(5000, 5000, 10, 10), std::nullopt), {}, std::nullopt),
              std::nullopt);
}

// The cut-out is the selection shifted by minus the screen's origin: -1500 - (-1920) = 420, and
// 300.25 - 100 = 200.25. Fractions are kept as they are.
TEST(RecordingFocusGeometry, CutoutIsRelativeToTheScreenOrigin)
{
    // A screen left of the main one: the selection at x = −1500 is 420 px into it. (The same
    // rectangle, 680 px down from the top of a 1080 px screen.)
    EXPECT_EQ(RecordingFocusGeometry::cutout(QRectF(-1500, 680, 400, 300), QRect(-1920, 0, 1920, 1080)), QRectF(420, 680, 400, 300));
    EXPECT_EQ(RecordingFocusGeometry::cutout(QRectF(1500.5, 300.25, 10, 20), QRect(1440, 100, 1280, 1024)),
              QRectF(60.5, 200.25, 10, 20));
}

// The shape is the whole window less the cut-out widened to whole pixels. For (10.5, 20.25, 30,
// 40) the hole covers x 10..40 and y 20..60, because 40.5 and 60.25 round outward. An empty
// cut-out leaves the full window.
TEST(RecordingFocusGeometry, ShapeLeavesOutEveryPixelOfTheCutout)
{
    const QSize size(200, 100);
    const QRegion shape = RecordingFocusGeometry::shape(size, QRectF(10.5, 20.25, 30, 40));
    // Partly covered pixels are left out too: no dimmed pixel over the recorded rectangle.
    for (const QPoint p : {QPoint(10, 20), QPoint(40, 59), QPoint(25, 40)})
        EXPECT_FALSE(shape.contains(p)) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(9, 20), QPoint(41, 40), QPoint(25, 19), QPoint(25, 61), QPoint(0, 0), QPoint(199, 99)})
        EXPECT_TRUE(shape.contains(p)) << p.x() << "," << p.y();
    EXPECT_EQ(RecordingFocusGeometry::shape(size, QRectF()), QRegion(0, 0, 200, 100));
}

// The frame is up to four bands, each kFrameWidth thick, in the order above, below, left and
// right. They sit just outside the cut-out widened to whole pixels, are clipped to the window, and
// a band clipped to nothing is dropped.
TEST(RecordingFocusGeometry, WithoutACompositorAThinFrameJustOutsideTheCutout)
{
    const QSize size(200, 100);
    constexpr int w = RecordingFocusGeometry::kFrameWidth;
    struct Case
    {
        const char *name;
        QRectF cutout;
        QList<QRect> expected; // above, below, left, right
    };
    // At the top left corner the bands above and to the left fall off the window. The band below
    // starts at x 0, so its width is 50 + w and not 50 + 2w. Next to the right edge, the right
    // band is clipped to the single column 199.
    const Case cases[] = {
        {"inside the screen", QRectF(10, 20, 30, 40),
         {QRect(10 - w, 20 - w, 30 + 2 * w, w), QRect(10 - w, 60, 30 + 2 * w, w), QRect(10 - w, 20, w, 40), QRect(40, 20, w, 40)}},
        // Partly covered pixels belong to the recording: the frame starts beyond them.
        {"between pixels", QRectF(10.5, 20.25, 30, 40),
         {QRect(10 - w, 20 - w, 31 + 2 * w, w), QRect(10 - w, 61, 31 + 2 * w, w), QRect(10 - w, 20, w, 41), QRect(41, 20, w, 41)}},
        {"at the top left corner of the screen", QRectF(0, 0, 50, 30), {QRect(0, 30, 50 + w, w), QRect(50, 0, w, 30)}},
        {"one pixel from the right edge", QRectF(150, 20, 49, 30),
         {QRect(150 - w, 20 - w, 49 + w + 1, w), QRect(150 - w, 50, 49 + w + 1, w), QRect(150 - w, 20, w, 30), QRect(199, 20, 1, 30)}},
        {"reaching off the screen", QRectF(180, 90, 100, 100), {QRect(180 - w, 90 - w, 20 + w, w), QRect(180 - w, 90, w, 10)}},
        {"the whole screen", QRectF(0, 0, 200, 100), {}},
        {"nothing selected", QRectF(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRect> bands = RecordingFocusGeometry::frame(size, c.cutout);
        EXPECT_EQ(bands, c.expected);
        QRegion expectedShape;
        for (const QRect &band : c.expected) {
            // toAlignedRect widens the cut-out to whole pixels, so this also checks that no band
            // covers a partly selected pixel.
            EXPECT_FALSE(band.intersects(c.cutout.toAlignedRect())) << "the frame is never over the recording";
            expectedShape += band;
        }
        // With the dimming turned off through the third argument, the shape must be exactly the
        // union of the bands and nothing more.
        EXPECT_EQ(RecordingFocusGeometry::shape(size, c.cutout, false), expectedShape) << "no dimming: the frame only";
    }
}

} // namespace
