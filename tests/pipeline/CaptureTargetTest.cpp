/*
 * Tests how a capture display is chosen for a selection and how the stream settings are built from
 * it. resolveDisplay maps the selection's screen name to a screen entry, then that entry's
 * displayId to a display in the shareable content. When the name is missing, unknown, or has no
 * capturable display, it falls back to the first display and the main screen. streamSetup then
 * chooses a display or window filter, the output size and any source rectangle. Each test gets a
 * fresh fixture, so changes to content or screens stay within one test.
 */
#include "common/LogStore.h"
#include "pipeline/CaptureTarget.h"

#include <gtest/gtest.h>

namespace {
struct CaptureTargetTest : ::testing::Test
{
    // Holds the text of every "capture" log line written while a test runs. The tests compare it
    // whole.
    QStringList captureLog;
    // Two screens side by side; the right one is display 2.
    ShareableContent content{{{1, 1440, 900}, {2, 1920, 1080}}, {{77, QRectF(300, 200, 800.5, 600.4)}}};
    // A screen's name ties a selection to an entry here, and its displayId ties that entry to a
    // display in content. HDMI-1 starts at x 1440, just right of DP-1.
    std::vector<CaptureScreen> screens{{QStringLiteral("DP-1"), QRectF(0, 0, 1440, 900), 1u},
                                    {QStringLiteral("HDMI-1"), QRectF(1440, 0, 1920, 1080), 2u}};
    // The fallback screen, DP-1, paired with display 1.
    std::optional<CaptureScreen> main = screens[0];

    void SetUp() override
    {
        // Only the "capture" category is kept, so lines from other categories cannot upset the
        // exact equality checks.
        LogStore::instance().setSinkForTesting([this](LogLevel, const QString &category, const QString &text) {
            if (category == QLatin1String("capture"))
                captureLog << text;
        });
    }
    // The sink captures this fixture, so leaving it set would make later log calls reach a
    // destroyed object.
    void TearDown() override { LogStore::instance().setSinkForTesting(nullptr); }

    static SelectionRect area(QRectF rect, std::optional<QString> screen)
    {
        return SelectionRect{rect, std::move(screen), SelectionRect::Target::area()};
    }
    CaptureTarget::StreamSetup setupFor(const std::optional<SelectionRect> &selection)
    {
        // Resolves first, because streamSetup needs the resolved display as well as the selection
        // and content.
        auto resolved = CaptureTarget::resolveDisplay(content, screens, main, selection);
        EXPECT_TRUE(resolved);
        return CaptureTarget::streamSetup(selection, *resolved, content);
    }
};
} // namespace

TEST_F(CaptureTargetTest, ResolvesTheSelectionsScreenElseFallsBackToTheFirstDisplayAndTheMainScreen)
{
    // The named screen exists and its display 2 is in content, so it resolves without a log line.
    auto onRight = CaptureTarget::resolveDisplay(content, screens, main, area({1500, 10, 10, 10}, QStringLiteral("HDMI-1")));
    ASSERT_TRUE(onRight);
    EXPECT_EQ(onRight->display.displayId, 2u);
    EXPECT_EQ(onRight->screen.name, QStringLiteral("HDMI-1"));
    EXPECT_TRUE(captureLog.isEmpty());

    // No selection, and a selection without a screen name, both fall to display 1 on DP-1.
    for (const auto &selection : {std::optional<SelectionRect>(), std::optional(area({0, 0, 10, 10}, std::nullopt))}) {
        auto resolved = CaptureTarget::resolveDisplay(content, screens, main, selection);
        ASSERT_TRUE(resolved);
        EXPECT_EQ(resolved->display.displayId, 1u);
        EXPECT_EQ(resolved->screen.name, QStringLiteral("DP-1"));
    }
    EXPECT_TRUE(captureLog.isEmpty()); // a plain fallback is not logged
}

TEST_F(CaptureTargetTest, ALostScreenIsLoggedOnceAndFallsBackToTheMainScreen)
{
    // DP-9 is not among the screens. The log line hides the name as '<private>'.
    auto unplugged = CaptureTarget::resolveDisplay(content, screens, main, area({0, 0, 10, 10}, QStringLiteral("DP-9")));
    ASSERT_TRUE(unplugged);
    EXPECT_EQ(unplugged->display.displayId, 1u);
    EXPECT_EQ(captureLog, QStringList{QStringLiteral("selection screen '<private>' no longer present — falling back to main")});

    captureLog.clear();
    screens[1].displayId = 9; // a screen without a capture display
    auto orphan = CaptureTarget::resolveDisplay(content, screens, main, area({0, 0, 10, 10}, QStringLiteral("HDMI-1")));
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->display.displayId, 1u);
    EXPECT_EQ(captureLog, QStringList{QStringLiteral(
                              "selection screen '<private>' found among the screens but not among the capturable displays — falling back to main")});

    captureLog.clear();
    // A screen with no displayId at all also falls back with exactly one log line. Its wording is
    // not checked.
    screens[1].displayId.reset();
    CaptureTarget::resolveDisplay(content, screens, main, area({0, 0, 10, 10}, QStringLiteral("HDMI-1")));
    EXPECT_EQ(captureLog.size(), 1);
}

TEST_F(CaptureTargetTest, NothingResolvesWithoutADisplayOrAMainScreen)
{
    // Empty content has no display to fall to. Without a main screen nothing resolves, even though
    // displays exist.
    EXPECT_FALSE(CaptureTarget::resolveDisplay({}, screens, main, std::nullopt));
    EXPECT_FALSE(CaptureTarget::resolveDisplay(content, screens, std::nullopt, std::nullopt));
}

TEST_F(CaptureTargetTest, StreamSetupPerTarget)
{
    // No selection records the whole display at 1440 by 900, with no source rectangle.
    const auto whole = setupFor(std::nullopt);
    EXPECT_EQ(whole.filter, ContentFilter::display(1));
    EXPECT_EQ(whole.configuration.width, 1440);
    EXPECT_EQ(whole.configuration.height, 900);
    EXPECT_FALSE(whole.configuration.sourceRect);
    EXPECT_EQ(whole.configuration.minimumFrameIntervalDenominator, 30);
    EXPECT_EQ(whole.configuration.queueDepth, 6);
    EXPECT_TRUE(whole.configuration.showsCursor);
    EXPECT_EQ(whole.configuration.pixelFormat, 0x42475241u);

    const auto region = setupFor(area({100, 400, 400, 300}, QStringLiteral("DP-1")));
    EXPECT_EQ(region.filter, ContentFilter::display(1));
    // DP-1 starts at 0,0, so the source rectangle equals the selection. The destination is the
    // same size at the origin.
    EXPECT_EQ(region.configuration.sourceRect, QRectF(100, 400, 400, 300));
    EXPECT_EQ(region.configuration.destinationRect, QRectF(0, 0, 400, 300));
    EXPECT_EQ(region.configuration.width, 400);
    EXPECT_EQ(region.configuration.height, 300);

    // On the second screen the rectangle is taken relative to that screen.
    const auto right = setupFor(area({1540.5, 100, 200.5, 99.5}, QStringLiteral("HDMI-1")));
    EXPECT_EQ(right.filter, ContentFilter::display(2));
    // 1540.5 minus HDMI-1's left edge at 1440 gives 100.5.
    EXPECT_EQ(right.configuration.sourceRect, QRectF(100.5, 100, 200.5, 99.5));
    EXPECT_EQ(right.configuration.destinationRect, QRectF(0, 0, 200.5, 99.5));
    EXPECT_EQ(right.configuration.width, 201); // halves round away from zero
    EXPECT_EQ(right.configuration.height, 100);
}

TEST_F(CaptureTargetTest, AWindowIsRecordedOnItsOwnOrWhereItWasOnceItHasGone)
{
    const SelectionRect window{QRectF(300, 200, 800.5, 600.4), QStringLiteral("DP-1"),
                               SelectionRect::Target::window(77, QStringLiteral("Editor"))};
    const auto found = setupFor(window);
    EXPECT_EQ(found.filter, ContentFilter::window(77));
    // 800.5 rounds to 801 and 600.4 to 600.
    EXPECT_EQ(found.configuration.width, 801);
    EXPECT_EQ(found.configuration.height, 600);
    // With a window filter the window itself is captured, so no source rectangle is set.
    EXPECT_FALSE(found.configuration.sourceRect);

    // Without window 77 the setup falls back to display 1. The window's last rectangle becomes the
    // source.
    content.windows.clear();
    const auto gone = setupFor(window);
    EXPECT_EQ(gone.filter, ContentFilter::display(1));
    EXPECT_EQ(gone.configuration.sourceRect, QRectF(300, 200, 800.5, 600.4));
    EXPECT_EQ(gone.configuration.width, 801);
    EXPECT_EQ(gone.configuration.height, 600);
}
