// The settings window from the keyboard: Tab reaches every control, the focused one shows the focus
// ring, and Space or Return works it.
#include "settings/APIAuthSection.h"
#include "settings/AppBehaviorSection.h"
#include "settings/CaptureSection.h"
#include "settings/HistorySection.h"
#include "settings/HotkeyDisplay.h"
#include "settings/MicrophonePicker.h"
#include "settings/OutputModeSection.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsSubpage.h"
#include "settings/SettingsSwitch.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutRecorder.h"
#include "status/FocusRing.h"
#include "support/Screenshot.h"
#include "support/EventLoop.h"
#include "support/SettingsTestBed.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class SettingsKeyboardTest : public ::testing::Test
{
protected:
    std::unique_ptr<SettingsView> open()
    {
        auto view = std::make_unique<SettingsView>(bed.services());
        view->resize(SettingsView::kWidth, 720);
        view->show();
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
        return view;
    }
    static void settle() { EventLoop::settle(); }
    // Pixels of `widget` in the focus ring's colour.
    static int ringPixels(QWidget *widget)
    {
        const QImage image = widget->grab().toImage();
        const QColor ring = FocusRing::color();
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - ring.red()) < 24 && qAbs(c.green() - ring.green()) < 24 && qAbs(c.blue() - ring.blue()) < 24)
                    ++count;
            }
        }
        return count;
    }

    SettingsTestBed bed;
};

struct Control
{
    const char *name;
    QWidget *focus; // what takes the keyboard
    QWidget *drawn; // what draws its ring
};
} // namespace

TEST_F(SettingsKeyboardTest, TabReachesEveryControlAndTheFocusedOneShowsTheRing)
{
    bed.recentPrompts->add(QStringLiteral("# A prompt\nbody")); // so that "Clear History…" is enabled
    auto view = open();
    QLineEdit *field = view->apiAuthSection()->keyField();
    auto *hotkey = view->captureSection()->findChild<HotkeyDisplay *>();
    ASSERT_TRUE(hotkey);
    const std::vector<Control> controls{
        {"key field", field, field->parentWidget()},
        {"reveal button", view->apiAuthSection()->findChild<QWidget *>(QStringLiteral("revealButton")), nullptr},
        {"revalidate button", view->apiAuthSection()->revalidateButton(), nullptr},
        {"microphone picker", view->captureSection()->microphonePicker(), nullptr},
        {"hot-key display", hotkey, nullptr},
        {"output mode", view->outputModeSection()->picker(), nullptr},
        {"navigation row", view->historySection()->recentPromptsRow(), nullptr},
        {"destructive button", view->historySection()->clearButton(), nullptr},
        {"switch", view->appBehaviorSection()->launchAtLoginSwitch(), nullptr},
    };

    // Tab from the top of the window goes through every one of them.
    QList<QWidget *> reached;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    for (const Control &control : controls) {
        SCOPED_TRACE(control.name);
        ASSERT_TRUE(control.focus);
        EXPECT_TRUE(reached.contains(control.focus)) << "not reached with Tab";

        QWidget *drawn = control.drawn ? control.drawn : control.focus;
        control.focus->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(control.focus->hasFocus());
        const int focused = ringPixels(drawn);
        Screenshot::save(drawn, QStringLiteral("settings-focus-") + QString::fromLatin1(control.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        view->setFocus(Qt::OtherFocusReason);
        settle();
        const int unfocused = ringPixels(drawn);
        EXPECT_GT(focused, unfocused + 20) << "no ring drawn";
    }

    view->outputModeSection()->picker()->setFocus(Qt::TabFocusReason);
    settle();
    Screenshot::save(view.get(), QStringLiteral("settings-window-focused-control"));
}

TEST_F(SettingsKeyboardTest, AClickDoesNotLeaveAFocusRingBehind)
{
    auto view = open();
    SettingsSwitch *toggle = view->appBehaviorSection()->crashReportsSwitch();
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    EXPECT_FALSE(toggle->hasFocus());
    SegmentedControl *modes = view->outputModeSection()->picker();
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(1).center());
    EXPECT_FALSE(modes->hasFocus());
}

TEST_F(SettingsKeyboardTest, SpaceAndReturnWorkTheFocusedControl)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();

    // Buttons and switches: Space and Return both press them.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        SettingsSwitch *toggle = view->appBehaviorSection()->crashReportsSwitch();
        const bool before = toggle->isChecked();
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, key);
        EXPECT_NE(toggle->isChecked(), before);

        const int checks = bed.keyChecks;
        SettingsButton *revalidate = view->apiAuthSection()->revalidateButton();
        revalidate->setFocus(Qt::TabFocusReason);
        QTest::keyClick(revalidate, key);
        settle();
        EXPECT_EQ(bed.keyChecks, checks + 1);
    }

    // The segmented control: arrows move the ring, Space chooses.
    SegmentedControl *modes = view->outputModeSection()->picker();
    modes->setFocus(Qt::TabFocusReason);
    QTest::keyClick(modes, Qt::Key_Right);
    EXPECT_EQ(modes->focusedSegment(), 1);
    EXPECT_EQ(bed.preferences->defaultOutputMode(), OutputMode::instruct) << "moving the ring chooses nothing";
    QTest::keyClick(modes, Qt::Key_Space);
    EXPECT_EQ(bed.preferences->defaultOutputMode(), OutputMode::explain);
    QTest::keyClick(modes, Qt::Key_Left);
    QTest::keyClick(modes, Qt::Key_Return);
    EXPECT_EQ(bed.preferences->defaultOutputMode(), OutputMode::instruct);

    // The hot-key display starts recording, as a click does; Escape gives the keyboard back to it.
    auto *hotkey = view->captureSection()->findChild<HotkeyDisplay *>();
    hotkey->setFocus(Qt::TabFocusReason);
    QTest::keyClick(hotkey, Qt::Key_Return);
    ASSERT_TRUE(hotkey->isRecording());
    settle();
    QTest::keyClick(hotkey->recorder(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(hotkey->isRecording());
    EXPECT_TRUE(hotkey->hasFocus());

    // The microphone picker opens its list.
    MicrophonePicker *picker = view->captureSection()->microphonePicker();
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->view()->isVisible(); }, 2000));
    settle();
    const QImage list = picker->view()->window()->grab().toImage();
    EXPECT_LT(qGray(list.pixel(list.width() - 4, list.height() - 4)), 80) << "a light list on the dark window";
    Screenshot::save(picker->view()->window(), QStringLiteral("settings-microphone-list-open"));
    picker->hidePopup();

    // The navigation row opens Recent Prompts; the back chevron returns.
    SettingsNavigationRow *row = view->historySection()->recentPromptsRow();
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::recentPrompts; }, 2000));
    settle();
    QWidget *back = view->subpage()->findChild<QWidget *>(QStringLiteral("backButton"));
    back->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_GT(ringPixels(back), 10);
    QTest::keyClick(back, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::root; }, 2000));
}
