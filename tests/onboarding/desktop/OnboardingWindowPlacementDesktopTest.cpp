// The setup window on the real display with its window manager: each opening puts it centred in
// the available area of the screen (to within a title bar), with its title bar and
// borders inside that area, also at twice the scale, where a step that does not fit scrolls.
#include "onboarding/OnboardingWindow.h"
#include "support/ChildTestRun.h"
#include "support/DisplayWait.h"
#include "support/OnboardingTestBed.h"
#include "support/Screenshot.h"
#include "support/WrappedLines.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

// At QT_SCALE_FACTOR=2 the 1440 by 900 screen is 720 by 450 logical pixels: lower than the tallest
// steps. Every step opens inside the available area, its page scrolls to the focused control, and
// its texts keep no lone word at this scale either. Runs in a child process started with the factor.
TEST(OnboardingWindowPlacementDesktopTest, AtTwiceTheScaleEveryStepFitsTheScreenAndScrolls)
{
    if (!qEnvironmentVariableIsSet("LUMKO_SCALED")) {
        EXPECT_EQ(ChildTestRun::run(QStringLiteral("OnboardingWindowPlacementDesktopTest.AtTwiceTheScaleEveryStepFitsTheScreenAndScrolls"),
                                    {{QStringLiteral("LUMKO_SCALED"), QStringLiteral("1")}, {QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}}),
                  0)
            << "the scaled run failed";
        return;
    }
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    bool scrolled = false;
    for (OnboardingStep step : OnboardingSteps::all()) {
        SCOPED_TRACE(OnboardingSteps::rawValue(step));
        OnboardingTestBed bed;
        bed.onboarding->setCurrentStep(step);
        OnboardingWindow window(bed.services());
        window.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(DisplayWait::framed(window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        OnboardingTestBed::settle();
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                          << " in " << area.width() << "x" << area.height();
        auto *scroll = window.findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        scrolled = scrolled || scroll->verticalScrollBar()->maximum() > 0;
        // The control with the focus is in view, whole.
        const QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        const QRect shown(focus->mapTo(scroll->viewport(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << focus->objectName().toStdString();
        EXPECT_EQ(WrappedLines::loneWords(window), QStringList());
        Screenshot::save(&window, QStringLiteral("onboarding-scale-2-step-%1").arg(OnboardingSteps::rawValue(step)));
        window.close();
        OnboardingTestBed::settle();
    }
    EXPECT_TRUE(scrolled) << "no step was higher than the screen: the test shows nothing";
}
