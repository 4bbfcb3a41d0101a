// The expanded pill and the keyboard on the real desktop: Tab shows where it is.
#include "status/CapsuleButton.h"
#include "status/DarkAppearance.h"
#include "status/HighlightedMarkdownView.h"
#include "status/HoverDiscButton.h"
#include "status/PillHostView.h"
#include "status/PillPlacement.h"
#include "status/PillView.h"
#include "status/PillWindowController.h"
#include "status/ResultPillContent.h"
#include "status/TextButton.h"
#include "support/AppStateDriver.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"
#include "support/FocusRingPixels.h"
#include "support/ScaledRun.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PillKeyboardDesktopTest : public ::testing::Test
{
protected:
    PillHostView *pill() const { return controller.window(); }
    ResultPillContent *result() const { return qobject_cast<ResultPillContent *>(pill()->pillView()->content()); }

    // A new result, opened with a real click on View; the pill has the keyboard.
    void expandResult(const QString &prompt = QStringLiteral("# Goal\nKeep the last tab.\n1. Store it."))
    {
        if (driver.app->state() != RecordingState::idle())
            driver.app->dismiss();
        driver.finish(prompt);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pill()));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !pill()->isContentAnimating() && pill()->geometry() == PillPlacement::frame(area, pill()->size());
        }, 5000));
        DisplayWait::drain();
        ASSERT_TRUE(DesktopApplication::clickOn(*result()->toggleButton()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.app->isResultExpanded() && pill()->isActiveWindow(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pill()->isContentAnimating(); }, 5000));
    }

    AppStateDriver driver;
    PillWindowController controller{*driver.app};
};

// Tab goes round the expanded pill from the control the click left the keyboard on, and the screen
// shows the focus ring on each one; Space then presses the control the ring is on. At twice the
// scale too, on each screen size.
TEST_F(PillKeyboardDesktopTest, EveryStopOfTheExpandedPillShowsTheFocusRing)
{
    const bool child = ScaledRun::isChild();
    DarkAppearance::apply();
    // Long enough to come in parts: Show more is among the stops.
    expandResult(QStringLiteral("# Goal\n") + QString(HighlightedMarkdownView::kPartLength + 100, u'a'));
    ResultPillContent *content = result();
    const QList<QWidget *> stops{content->copyButton(), content->toggleButton(), content->dismissButton(),
                                 content->showMoreButton(), content->markdownView()};

    for (QWidget *expected : stops) {
        SCOPED_TRACE(expected->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 5000))
            << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        const QRect control(expected->mapTo(pill(), QPoint(0, 0)), expected->size());
        QImage shot;
        const bool ringShown = DisplayWait::looks(pill()->winId(), [&](const QImage &picture) {
            const qreal ratio = qreal(picture.width()) / pill()->width();
            const QRect around = QRectF(QRectF(control.adjusted(-6, -6, 6, 6)).topLeft() * ratio,
                                        QRectF(control.adjusted(-6, -6, 6, 6)).size() * ratio).toAlignedRect();
            // A ring all round at least one display pixel wide.
            return FocusRingPixels::count(picture, around) >= (control.width() + control.height()) * ratio;
        }, &shot, 5000);
        EXPECT_TRUE(ringShown);
        Screenshot::saveScreen(QStringLiteral("desktop-%1pill-focus-%2")
                                   .arg(child ? QStringLiteral("scale-2-%1-").arg(ScaledRun::screenName()) : QString(),
                                        expected->objectName()));
        ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == content->copyButton(); }, 5000)) << "round again";

    // Twice more: the ring is on the dismiss button, which Space presses.
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == content->dismissButton(); }, 5000));
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("space")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.app->state() == RecordingState::idle(); }, 5000));

    if (!child)
        ScaledRun::onEachScreen(QStringLiteral("PillKeyboardDesktopTest.EveryStopOfTheExpandedPillShowsTheFocusRing"));
}

} // namespace
