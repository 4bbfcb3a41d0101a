// The setup window on the real display with its window manager: each opening puts it centred in
// the available area of the screen (to within a title bar), with its title bar and
// borders inside that area.
#include "onboarding/OnboardingWindow.h"
#include "support/DisplayWait.h"
#include "support/OnboardingTestBed.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

TEST(OnboardingWindowPlacementDesktopTest, EveryOpeningIsCentredWithTheFrameInside)
{
    OnboardingTestBed bed;
    OnboardingWindow window(bed.services());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        window.open();
        // Placed, framed and given the keyboard by the window manager (on a second opening the
        // frame of the first is still known, so the frame alone does not say the window was placed).
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(DisplayWait::framed(window));
        DisplayWait::drain();
        const QRect frame = window.frameGeometry();
        const QSize extra = frame.size() - window.size();
        // The first opening does not know the frame: off by up to a title bar.
        const int slack = extra.height() + 1;
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()), extra.width() + 1);
        EXPECT_LE(std::abs(frame.center().y() - area.center().y()), slack)
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_TRUE(area.contains(frame));
        window.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isActiveWindow(); }, 10000));
    }
}
