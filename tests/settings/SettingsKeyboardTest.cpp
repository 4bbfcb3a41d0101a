// The settings window from the keyboard: Tab reaches every control, the focused one shows the focus
// ring, and Space or Return works it.
#include "settings/APIAuthSection.h"
#include "settings/AppBehaviorSection.h"
#include "settings/CaptureSection.h"
#include "settings/HistorySection.h"
#include "settings/MicrophonePicker.h"
#include "settings/OutputModeSection.h"
#include "settings/PageTransition.h"
#include "settings/RecentPromptsView.h"
#include "settings/SegmentedControl.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsSubpage.h"
#include "settings/SettingsSwitch.h"
#include "settings/SettingsView.h"
#include "support/EventLoop.h"
#include "support/FocusRingPixels.h"
#include "support/Listed.h"
#include "support/Screenshot.h"
#include "support/SettingsTestBed.h"
#include "widgets/HotkeyDisplay.h"
#include "widgets/IdleKeycapDisplay.h"
#include "widgets/LongPlainTextView.h"
#include "widgets/ShortcutRecorder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {
// Fixture shared by every test below; gtest builds a fresh instance per test, so each test gets
// its own test bed and opens its own settings window through it.
class SettingsKeyboardTest : public ::testing::Test
{
protected:
    // Opens the window on whatever state the test bed holds, so any stored key, verdict or prompts
    // must be set up on the bed before this call.
    std::unique_ptr<SettingsView> open() { return bed.openActiveView(); }
    static void settle() { EventLoop::settle(); }
    // Pixels of `image` within `area` in the focus ring's colour.
    static int ringPixels(const QImage &image, QRect area) { return FocusRingPixels::count(image, area); }
    // Grabs the widget's current rendering and counts ring-coloured pixels over the whole image,
    // so the count covers the widget and its children but nothing drawn outside its bounds.
    static int ringPixels(QWidget *widget)
    {
        const QImage image = widget->grab().toImage();
        return ringPixels(image, image.rect());
    }
    // Waits up to five seconds until the view reports `route` and no PageTransition child is left,
    // so the caller sees the finished page rather than one mid-animation.
    static bool settledOn(SettingsView &view, SettingsView::Route route)
    {
        return QTest::qWaitFor([&] { return view.route() == route && !view.findChild<PageTransition *>(); }, 5000);
    }

    // Fake dependencies behind the window; tests read its counters, such as keyChecks, to see what
    // a keystroke set off.
    SettingsTestBed bed;
};

// One control to check for Tab reach and ring drawing.
struct Control
{
    const char *name;
    QWidget *focus; // what takes the keyboard
    // Null when the focus widget draws its own ring; the key field's ring is drawn by its parent,
    // so there the parent is given.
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
    // Forty Tab presses is a fixed bound, enough for the chain to reach every control and wrap;
    // each press goes to the current focus widget, or to the view while nothing has focus yet, and
    // every resulting focus widget is recorded, repeats included.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    for (const Control &control : controls) {
        SCOPED_TRACE(control.name);
        ASSERT_TRUE(control.focus);
        EXPECT_TRUE(reached.contains(control.focus)) << "not reached with Tab";

        // The ring is measured on `drawn`, while focus is set on `focus`.
        QWidget *drawn = control.drawn ? control.drawn : control.focus;
        control.focus->setFocus(Qt::TabFocusReason);
        // Settling lets the focus change repaint before the grab; without it the image could still
        // show the previous frame.
        settle();
        ASSERT_TRUE(control.focus->hasFocus());
        const int focused = ringPixels(drawn);
        // Spaces in the name become hyphens, e.g. "key field" is saved as
        // "settings-focus-key-field".
        Screenshot::save(drawn, QStringLiteral("settings-focus-") + QString::fromLatin1(control.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Focus moves to the view itself, so the second count shows the same control without its
        // ring.
        view->setFocus(Qt::OtherFocusReason);
        settle();
        const int unfocused = ringPixels(drawn);
        // A margin of 20 pixels keeps ring-coloured pixels that are drawn anyway from passing: 150
        // focused against 100 unfocused passes, 115 against 100 fails.
        EXPECT_GT(focused, unfocused + 20) << "no ring drawn";
    }

    view->outputModeSection()->picker()->setFocus(Qt::TabFocusReason);
    settle();
    // A whole-window screenshot with the segmented control focused, kept for looking at the ring
    // in context.
    Screenshot::save(view.get(), QStringLiteral("settings-window-focused-control"));
}

TEST_F(SettingsKeyboardTest, AClickDoesNotLeaveAFocusRingBehind)
{
    auto view = open();
    SettingsSwitch *toggle = view->appBehaviorSection()->crashReportsSwitch();
    // A mouse click on the switch must work it without taking keyboard focus, so no ring stays
    // after the click.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
    EXPECT_FALSE(toggle->hasFocus());
    SegmentedControl *modes = view->outputModeSection()->picker();
    // Clicks the middle of the second segment, using the control's own segment geometry.
    QTest::mouseClick(modes, Qt::LeftButton, {}, modes->segmentRect(1).center());
    EXPECT_FALSE(modes->hasFocus());
}

TEST_F(SettingsKeyboardTest, SpaceAndReturnWorkTheFocusedControl)
{
    // A stored key gives the revalidate button something to check, so each press can be counted in
    // bed.keyChecks.
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();

    // Buttons and switches: Space and Return both press them.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        SettingsSwitch *toggle = view->appBehaviorSection()->crashReportsSwitch();
        // Read afresh on each pass, since the first pass has already toggled the switch.
        const bool before = toggle->isChecked();
        toggle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(toggle, key);
        EXPECT_NE(toggle->isChecked(), before);

        const int checks = bed.keyChecks;
        SettingsButton *revalidate = view->apiAuthSection()->revalidateButton();
        revalidate->setFocus(Qt::TabFocusReason);
        QTest::keyClick(revalidate, key);
        // The check is counted only after the event loop runs, so settling comes before comparing
        // with `checks + 1`.
        settle();
        EXPECT_EQ(bed.keyChecks, checks + 1);
    }

    // The segmented control: arrows move the ring, Space chooses.
    SegmentedControl *modes = view->outputModeSection()->picker();
    modes->setFocus(Qt::TabFocusReason);
    // Right moves the focused segment from the first to the second without choosing it; the
    // preference stays on instruct.
    QTest::keyClick(modes, Qt::Key_Right);
    EXPECT_EQ(modes->focusedSegment(), 1);
    EXPECT_EQ(bed.preferences->defaultOutputMode(), OutputMode::instruct) << "moving the ring chooses nothing";
    // Space chooses the focused second segment, explain; Left then Return go back to the first and
    // choose instruct again.
    QTest::keyClick(modes, Qt::Key_Space);
    EXPECT_EQ(bed.preferences->defaultOutputMode(), OutputMode::explain);
    QTest::keyClick(modes, Qt::Key_Left);
    QTest::keyClick(modes, Qt::Key_Return);
    EXPECT_EQ(bed.preferences->defaultOutputMode(), OutputMode::instruct);

    // The hot-key display starts recording, as a click does; Escape gives the keyboard back to it.
    auto *hotkey = view->captureSection()->findChild<HotkeyDisplay *>();
    hotkey->setFocus(Qt::TabFocusReason);
    // Return starts recording just as a click does; the Escape goes to the recorder widget, which
    // holds the keyboard while recording.
    QTest::keyClick(hotkey, Qt::Key_Return);
    ASSERT_TRUE(hotkey->isRecording());
    settle();
    QTest::keyClick(hotkey->recorder(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(hotkey->isRecording());
    // After Escape the focus must be back on the display, not lost to the window.
    EXPECT_TRUE(hotkey->hasFocus());

    // The microphone picker opens its list, with Space as with Return.
    MicrophonePicker *picker = view->captureSection()->microphonePicker();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
        picker->setFocus(Qt::TabFocusReason);
        QTest::keyClick(picker, key);
        // The popup list may open asynchronously, so it gets up to two seconds to become visible.
        EXPECT_TRUE(QTest::qWaitFor([&] { return picker->view()->isVisible(); }, 2000));
        settle();
        const QImage list = picker->view()->window()->grab().toImage();
        // Samples the pixel four in from the bottom-right corner of the popup's window and
        // requires its grey level below 80 of 255.
        EXPECT_LT(qGray(list.pixel(list.width() - 4, list.height() - 4)), 80) << "a light list on the dark window";
        Screenshot::save(picker->view()->window(), QStringLiteral("settings-microphone-list-open"));
        // Closing the popup lets the next key open it afresh.
        picker->hidePopup();
    }

    // The navigation row opens Recent Prompts; the back chevron returns.
    SettingsNavigationRow *row = view->historySection()->recentPromptsRow();
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::recentPrompts; }, 2000));
    settle();
    QWidget *back = view->subpage()->findChild<QWidget *>(QStringLiteral("backButton"));
    back->setFocus(Qt::TabFocusReason);
    settle();
    // Only a floor of 10 ring pixels here, as the back button is not compared against an unfocused
    // grab.
    EXPECT_GT(ringPixels(back), 10);
    QTest::keyClick(back, Qt::Key_Space);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->route() == SettingsView::Route::root; }, 2000));
}

// The eye button toggles how the key is shown while keeping focus, and its tooltip follows the
// state.
TEST_F(SettingsKeyboardTest, TheEyeKeepsTheKeyboardAsItShowsAndHidesTheKey)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    auto view = open();
    QWidget *eye = view->apiAuthSection()->findChild<QWidget *>(QStringLiteral("revealButton"));
    ASSERT_TRUE(eye);
    eye->setFocus(Qt::TabFocusReason);
    QTest::keyClick(eye, Qt::Key_Space);
    EXPECT_EQ(view->apiAuthSection()->keyField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(QApplication::focusWidget(), eye);
    EXPECT_EQ(eye->toolTip(), QStringLiteral("Hide API key"));
    // Sent to whatever has focus rather than to the eye, so the second press also proves the focus
    // stayed on it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->apiAuthSection()->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(QApplication::focusWidget(), eye);
    // Neither Space may start a key check; zero means only the echo mode changed.
    EXPECT_EQ(bed.keyChecks, 0) << "the second Space checked the key";
}

// Each block opens its own window and destroys it at the block's end, so the three cases start
// from a fresh root page.
TEST_F(SettingsKeyboardTest, CtrlWClosesTheWindowAndEscapeClosesItFromTheRootPage)
{
    bed.recentPrompts->add(QStringLiteral("# A prompt\nbody"));
    {
        auto view = open();
        // Ctrl+W is sent from a control inside the page, not to the window, so the shortcut must
        // work wherever the focus sits.
        view->captureSection()->microphonePicker()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(view->isVisible()) << "Ctrl+W on the root page";
    }
    {
        auto view = open();
        view->setRoute(SettingsView::Route::recentPrompts);
        ASSERT_TRUE(settledOn(*view, SettingsView::Route::recentPrompts));
        // After the page change nothing may have focus, so the key goes to the view in that case.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_W, Qt::ControlModifier);
        EXPECT_FALSE(view->isVisible()) << "Ctrl+W on Recent Prompts";
    }
    {
        auto view = open();
        view->setRoute(SettingsView::Route::recentPrompts);
        ASSERT_TRUE(settledOn(*view, SettingsView::Route::recentPrompts));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Escape);
        // On the subpage Escape only returns to root and the window stays open; a second Escape on
        // root closes it.
        ASSERT_TRUE(settledOn(*view, SettingsView::Route::root)) << "Escape on Recent Prompts goes back first";
        EXPECT_TRUE(view->isVisible());
        view->apiAuthSection()->keyField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(view->isVisible()) << "Escape on the root page";
    }
}

TEST_F(SettingsKeyboardTest, OpeningAndLeavingRecentPromptsLeavesTheKeyboardWhereItShows)
{
    // Two prompts give the list rows to put the ring on.
    bed.recentPrompts->add(QStringLiteral("# Older\nfirst"));
    bed.recentPrompts->add(QStringLiteral("# Newer\nsecond"));
    auto view = open();
    SettingsNavigationRow *row = view->historySection()->recentPromptsRow();
    row->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row, Qt::Key_Return);
    ASSERT_TRUE(settledOn(*view, SettingsView::Route::recentPrompts));
    RecentPromptsView *page = view->recentPromptsView();
    // Opening the page by keyboard must hand focus to the prompts list.
    EXPECT_EQ(QApplication::focusWidget(), page->list()) << "the prompts take the keyboard";
    EXPECT_GT(ringPixels(page->list()), 20) << "on a row with the ring";

    // Tab goes on to the prompt's text, which shows the ring too.
    LongPlainTextView *text = page->promptText();
    // Tab at most ten times; failing to reach the text by then counts as it not being a Tab stop.
    for (int i = 0; i < 10 && !text->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(text->hasFocus()) << "the prompt text is a Tab stop";
    const int focused = ringPixels(text);
    Screenshot::save(view.get(), QStringLiteral("settings-recent-prompts-text-focused"));
    // Focus moves back to the list so the text can be measured without its ring.
    page->list()->setFocus(Qt::TabFocusReason);
    EXPECT_GT(focused, ringPixels(text) + 20) << "no ring on the prompt text";

    // Back on the root page, the keyboard is on the row that led there, in view, with its ring.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(settledOn(*view, SettingsView::Route::root));
    QWidget *control = QApplication::focusWidget();
    ASSERT_EQ(control, view->historySection()->recentPromptsRow());
    QWidget *viewport = view->scrollArea()->viewport();
    // The row's rectangle, mapped into viewport coordinates, must lie wholly inside the viewport,
    // so the returned focus is visible.
    EXPECT_TRUE(viewport->rect().contains(QRect(control->mapTo(viewport, QPoint()), control->size()))) << "the row is out of view";
    const int shown = ringPixels(view.get());
    Screenshot::save(view.get(), QStringLiteral("settings-focus-after-recent-prompts"));
    view->setFocus(Qt::OtherFocusReason);
    // The ring must be visible on the whole window, not just on the row: at least 21 more ring
    // pixels with the row focused than with the view focused.
    EXPECT_GT(shown, ringPixels(view.get()) + 20);
}

// Back from Recent Prompts, a stray keystroke must not land in the key field: its text selected,
// the keystroke would replace the key, and the next focus loss would store what it typed.
TEST_F(SettingsKeyboardTest, BackFromRecentPromptsTheKeyboardIsOnItsRowAndThePageWhereItWas)
{
    bed.storeKey(QStringLiteral("sk-stored-key"));
    bed.keyVerdict = KeyValidationResult::unknown; // no answer from the service
    auto view = open();
    QLineEdit *field = view->apiAuthSection()->keyField();
    // The key field is enabled only after loading, so the test waits up to five seconds before
    // using it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isEnabled(); }, 5000));
    SettingsNavigationRow *row = view->historySection()->recentPromptsRow();
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    // Scrolled down further than the row needs, as a user may be.
    view->scrollArea()->ensureWidgetVisible(row, 0, 0);
    bar->setValue(bar->value() + 60);
    const int position = bar->value();
    // A position of 0 would make the scroll-restore check below prove nothing.
    ASSERT_GT(position, 0);

    for (const char *way : {"Escape", "back chevron"}) {
        SCOPED_TRACE(way);
        // The row is looked up again through the section on each pass rather than reusing the
        // earlier pointer.
        row = view->historySection()->recentPromptsRow();
        // The page is opened by mouse here, yet on return the keyboard must still land on the row.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        ASSERT_TRUE(settledOn(*view, SettingsView::Route::recentPrompts));
        if (QString::fromLatin1(way) == QLatin1String("Escape")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else {
            auto *back = view->subpage()->findChild<QAbstractButton *>(QStringLiteral("backButton"));
            QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
        }
        ASSERT_TRUE(settledOn(*view, SettingsView::Route::root));
        settle();
        EXPECT_EQ(QApplication::focusWidget(), view->historySection()->recentPromptsRow());
        // The scroll position must match the one before leaving, not just any position that shows
        // the row.
        EXPECT_EQ(view->scrollArea()->verticalScrollBar()->value(), position);
        EXPECT_FALSE(view->apiAuthSection()->keyField()->hasSelectedText());
    }

    // A stray keystroke, then the keyboard elsewhere: the stored key is as it was.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    view->appBehaviorSection()->crashReportsSwitch()->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(bed.keyChecks, 0);
    // The first stored secret must still be the original key, and no check ran, so the X was
    // neither typed into nor saved as the key.
    EXPECT_EQ(Listed::first(bed.secrets.items), QByteArray("sk-stored-key"));

    // Tabbing into the key field still selects its text, ready to be typed over.
    field = view->apiAuthSection()->keyField();
    QWidget *eye = view->apiAuthSection()->findChild<QWidget *>(QStringLiteral("revealButton"));
    eye->setFocus(Qt::TabFocusReason);
    // Backtab from the eye goes to the key field, and entering by Tab selects all of its text.
    QTest::keyClick(eye, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(field->selectedText(), field->text());
}

TEST_F(SettingsKeyboardTest, TheHotkeyDisplayDrawsOneRingRoundAllItsCaps)
{
    auto view = open();
    auto *hotkey = view->captureSection()->findChild<HotkeyDisplay *>();
    ASSERT_TRUE(hotkey && hotkey->keycaps());
    // At least two caps are needed to have a gap between them to test.
    const QList<QRectF> caps = hotkey->keycaps()->capRects();
    ASSERT_GE(caps.size(), 2);
    hotkey->setFocus(Qt::TabFocusReason);
    const QImage image = hotkey->keycaps()->grab().toImage();
    Screenshot::save(hotkey, QStringLiteral("settings-hotkey-focused"));
    // The gap runs from the first cap's right edge to the second's left edge, e.g. right 30 and
    // left 36 give a gap 6 wide starting at x 30.
    const QRectF gap(caps[0].right(), 0, caps[1].left() - caps[0].right(), IdleKeycapDisplay::kCapHeight);
    // Checks the top three rows across the gap, truncated to whole pixels and at least one pixel
    // wide even when the caps touch, so one ring spanning both caps shows there.
    EXPECT_GT(ringPixels(image, QRect(gap.left(), 0, qMax(1.0, gap.width()), 3)), 0) << "the ring does not run over the gap";
    const int middle = int(IdleKeycapDisplay::kCapHeight / 2);
    // A 3×6 strip at the second cap's left edge, centred on half the cap height, must hold no ring
    // colour; a ring round each cap would draw there.
    EXPECT_EQ(ringPixels(image, QRect(int(caps[1].left()), middle - 3, 3, 6)), 0) << "a ring round the second cap";
    // The same strip at x 0 must show ring colour, where the single surrounding ring starts.
    EXPECT_GT(ringPixels(image, QRect(0, middle - 3, 3, 6)), 0) << "no ring at the start";
}

TEST_F(SettingsKeyboardTest, TabRoundToTheKeyFieldShowsTheSectionCaptionToo)
{
    auto view = open();
    // At the minimum height the settings content no longer fits, so moving focus has to scroll.
    view->resize(SettingsView::kWidth, SettingsView::kMinimumHeight);
    QLineEdit *field = view->apiAuthSection()->keyField();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->isEnabled(); }, 5000));
    field->setFocus(Qt::TabFocusReason);
    // Backtab from the first control wraps to the last one, and the area scrolls down to show it.
    QTest::keyClick(field, Qt::Key_Backtab); // round to the last control, at the bottom
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    // Unless the area actually scrolled down, the wrap back up would prove nothing.
    ASSERT_GT(bar->value(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), field);
    auto *caption = view->apiAuthSection()->findChild<QLabel *>(QStringLiteral("caption"));
    ASSERT_TRUE(caption);
    // The caption's top, mapped into viewport coordinates, must not be above the viewport, so
    // scrolling back to the key field brings its section caption into view too.
    EXPECT_GE(caption->mapTo(view->scrollArea()->viewport(), QPoint()).y(), 0) << "the caption is cut off";
}
