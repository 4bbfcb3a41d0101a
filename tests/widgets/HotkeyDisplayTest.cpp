/*
 * Drives a HotkeyDisplay sitting in a dark host row. It is backed by a GlobalShortcuts whose
 * factory makes FakeGlobalShortcut objects. The tests cover the idle caps, recording by click and
 * keys, cancel, clear, a refused grab, and deletion while recording. Settings live in a fresh
 * temporary file for each test, and the idle caps then show Super+Shift+R. The fixture keeps a
 * pointer to the most recently made fake in grab, so a test can inspect it or change what it
 * answers.
 */
#include "app/GlobalShortcuts.h"
#include "common/UserDefaults.h"
#include "support/FakeGlobalShortcut.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "widgets/ChordRecording.h"
#include "widgets/ContinuousRoundedRect.h"
#include "widgets/HotkeyDisplay.h"
#include "widgets/IdleKeycapDisplay.h"
#include "widgets/ShortcutRecorder.h"
#include "widgets/UiFont.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using Outcome = GlobalShortcut::GrabOutcome;

namespace {
const ShortcutName &kName = ShortcutName::toggleRecording();
const KeyChord kCtrlAltK{Qt::ControlModifier | Qt::AltModifier, Qt::Key_K};

class HotkeyDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Counts how many times the shortcut's action runs, so a test can tell a recorded chord
        // apart from one that fired.
        shortcuts.onKeyDown(kName, [this] { ++keyDowns; });
        // A dark row like the settings card the display sits in.
        host.setStyleSheet(QStringLiteral("background: #1a1a1f;"));
        auto *row = new QHBoxLayout(&host);
        row->setContentsMargins(16, 12, 16, 12);
        display = new HotkeyDisplay(shortcuts, kName, &host);
        row->addWidget(display);
        host.show();
    }

    QStringList caps() const
    {
        // An empty list stands for both no keycap widget and no stored chord (keys() empty).
        return display->keycaps() && display->keycaps()->keys() ? *display->keycaps()->keys() : QStringList();
    }
    // Clicks near the left edge, at half height, to open the recorder.
    void clickDisplay() { QTest::mouseClick(display, Qt::LeftButton, {}, QPoint(4, display->height() / 2)); }
    // The recorder reads keys as a user types them.
    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_NE(display->recorder(), nullptr);
        QTest::keyClick(display->recorder(), key, modifiers);
        // Lets queued work triggered by the key run before the test checks the result.
        QCoreApplication::processEvents();
    }
    void shot(const char *name)
    {
        // Resizes the host to fit its row, so the screenshot shows the whole display in its
        // current state.
        host.adjustSize();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Screenshot::save(&host, QString::fromUtf8(name)).isEmpty());
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    FakeGlobalShortcut *grab = nullptr;
    Outcome nextAnswer = Outcome::grabbed;
    // Declared after dir, defaults, grab and nextAnswer: members are built in declaration order,
    // and the factory reads nextAnswer and writes grab.
    GlobalShortcuts shortcuts{defaults, [this] {
                                  auto made = std::make_unique<FakeGlobalShortcut>();
                                  made->answer = nextAnswer;
                                  grab = made.get();
                                  return made;
                              }};
    int keyDowns = 0;
    // Declared after shortcuts, so it is destroyed first. The display, a child of host, then goes
    // while shortcuts still exists.
    QWidget host;
    HotkeyDisplay *display = nullptr;
};

TEST_F(HotkeyDisplayTest, IdleShowsTheStoredChordAsCaps)
{
    EXPECT_EQ(caps(), (QStringList{"Super", "Shift", "R"}));
    EXPECT_FALSE(display->isRecording());
    EXPECT_EQ(display->toolTip(), HotkeyDisplay::toolTipText);
    EXPECT_EQ(display->warningText(), QString());
    // Caps 28 high, 3 apart; a one-letter cap keeps the 28 minimum, "Super" gets 4 each side.
    const QList<QRectF> rects = display->keycaps()->capRects();
    ASSERT_EQ(rects.size(), 3);
    EXPECT_EQ(rects[2].width(), 28);
    EXPECT_GT(rects[0].width(), 28);
    // The gap between neighbouring caps equals kSpacing.
    EXPECT_EQ(rects[1].left() - rects[0].right(), IdleKeycapDisplay::kSpacing);
    shot("hotkey-display-idle");
}

TEST_F(HotkeyDisplayTest, ClickRecordsANewChordWhichIsStoredAndGrabbedAtOnce)
{
    clickDisplay();
    ASSERT_TRUE(display->isRecording());
    ASSERT_NE(display->recorder(), nullptr);
    EXPECT_TRUE(display->recorder()->isRecording());
    EXPECT_GE(display->recorder()->width(), ShortcutRecorder::kMinimumWidth);
    EXPECT_GE(display->recorder()->height(), ShortcutRecorder::kMinimumHeight);
    EXPECT_TRUE(grab->isSuspended()) << "the current chord reaches the recorder";
    // While the grab is suspended, a press of the chord does not reach the action.
    EXPECT_FALSE(grab->press());
    shot("hotkey-display-recording");

    // Ctrl going down (the event's state is from before the key, as X11 reports it).
    QTest::keyPress(display->recorder(), Qt::Key_Control);
    // While only modifiers are held, the recorder shows them followed by an ellipsis.
    EXPECT_EQ(display->recorder()->text(), QStringLiteral("Ctrl+…"));
    type(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(display->isRecording());
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "K"}));
    EXPECT_EQ(shortcuts.shortcut(kName), kCtrlAltK);
    // The new chord is stored, grabbed by the fake at once, and a press of it runs the action
    // once.
    EXPECT_EQ(grab->chord(), kCtrlAltK);
    EXPECT_TRUE(grab->press());
    EXPECT_EQ(keyDowns, 1);
}

TEST_F(HotkeyDisplayTest, PressingTheCurrentChordRecordsIt)
{
    clickDisplay();
    type(Qt::Key_R, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_FALSE(display->isRecording());
    // Pressing the chord already stored while recording stores it again instead of firing the
    // action.
    EXPECT_EQ(keyDowns, 0) << "no recording started from the recorder";
    EXPECT_EQ(shortcuts.shortcut(kName), KeyChord::defaultRecording());
    EXPECT_TRUE(grab->isGrabbed());
}

TEST_F(HotkeyDisplayTest, EscapeCancelsAndBackspaceClears)
{
    clickDisplay();
    type(Qt::Key_R); // a bare letter is refused; still reading
    EXPECT_TRUE(display->isRecording());
    EXPECT_EQ(display->recorder()->text(), ChordRecording::refusedHint);
    shot("hotkey-display-recording-refused-key");
    // Escape leaves the stored chord and its grab as they were.
    type(Qt::Key_Escape);
    EXPECT_FALSE(display->isRecording());
    EXPECT_EQ(caps(), (QStringList{"Super", "Shift", "R"}));
    EXPECT_TRUE(grab->isGrabbed());

    clickDisplay();
    type(Qt::Key_Backspace);
    EXPECT_FALSE(display->isRecording());
    // Backspace removes the chord entirely: no caps, nothing stored, nothing grabbed.
    EXPECT_EQ(display->keycaps()->keys(), std::nullopt);
    EXPECT_EQ(shortcuts.shortcut(kName), std::nullopt);
    EXPECT_FALSE(grab->isGrabbed());
    shot("hotkey-display-none");

    // "None" still opens the recorder.
    clickDisplay();
    EXPECT_TRUE(display->isRecording());
    type(Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(caps(), (QStringList{"Shift", "F9"}));
}

TEST_F(HotkeyDisplayTest, LosingFocusOrAnotherRecorderStoppingReturnsToCaps)
{
    clickDisplay();
    display->recorder()->cancelRecording();
    EXPECT_FALSE(display->isRecording());
    EXPECT_FALSE(shortcuts.isRecorderActive());

    // A chord stored elsewhere shows after any recorder stops.
    const int tick = display->refreshTick();
    shortcuts.recorderStarted();
    EXPECT_FALSE(display->isRecording()) << "a start changes nothing here";
    shortcuts.setShortcut(kName, kCtrlAltK);
    shortcuts.recorderStopped();
    EXPECT_GT(display->refreshTick(), tick);
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "K"}));
}

TEST_F(HotkeyDisplayTest, RefusedGrabIsShownInTheRow)
{
    clickDisplay();
    // The fake is told to report the chord as taken before the chord is typed.
    grab->answer = Outcome::taken;
    type(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "K"})) << "the chord is stored all the same";
    EXPECT_EQ(display->warningText(), HotkeyDisplay::takenText);
    EXPECT_TRUE(display->toolTip().contains(QStringLiteral("Ctrl+Alt+K")));
    shot("hotkey-display-taken");

    // A free chord clears the note.
    clickDisplay();
    grab->answer = Outcome::grabbed;
    type(Qt::Key_R, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(display->warningText(), QString());
    EXPECT_EQ(display->toolTip(), HotkeyDisplay::toolTipText);
}

TEST_F(HotkeyDisplayTest, ClosingWhileRecordingLeavesNoGrabSuspended)
{
    clickDisplay();
    ASSERT_TRUE(grab->isSuspended());
    // Deleting the display mid-recording must end the recorder session and resume the suspended
    // grab.
    delete display;
    display = nullptr;
    EXPECT_FALSE(shortcuts.isRecorderActive());
    EXPECT_TRUE(grab->isGrabbed());
}

} // namespace

// For each key label, computes where its ink falls when the label is centred in its cap. The left
// edge centres the text advance horizontally. The baseline centres the font height vertically and
// then adds the ascent. The ink rect is padded by 2 on every side, and the cap's continuous
// rounded path must contain it, so no label touches the curved ends.
TEST(IdleKeycapDisplay, EveryCapHoldsItsLabelClearOfItsRoundedEnds)
{
    const QStringList keys{QStringLiteral("Super"), QStringLiteral("Shift"), QStringLiteral("Ctrl"), QStringLiteral("Alt"),
                           QStringLiteral("R"), QStringLiteral("F12"), QStringLiteral("Space")};
    IdleKeycapDisplay display(keys);
    const QFontMetricsF metrics(UiFont::system(IdleKeycapDisplay::kCapFontSize, QFont::DemiBold));
    const QList<QRectF> caps = display.capRects();
    ASSERT_EQ(caps.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        // Where the label's ink lies when drawn centred in its cap, with 2 of clear space around it.
        const qreal left = caps[i].left() + (caps[i].width() - metrics.horizontalAdvance(keys[i])) / 2;
        const qreal baseline = caps[i].top() + (caps[i].height() - metrics.height()) / 2 + metrics.ascent();
        const QRectF ink = metrics.tightBoundingRect(keys[i]).translated(left, baseline).adjusted(-2, -2, 2, 2);
        EXPECT_TRUE(ContinuousRoundedRect::path(caps[i], IdleKeycapDisplay::kCapRadius).contains(ink))
            << "ink " << ink.left() << ".." << ink.right() << " in a cap " << caps[i].left() << ".." << caps[i].right();
    }
}
