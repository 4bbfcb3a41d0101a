// Recording a new chord in the hot-key display with keys typed on the real desktop (xdotool): the
// new chord is grabbed at once and fires, the old one no longer does, and the current chord typed
// into the recorder is recorded instead of firing.
#include "app/GlobalShortcuts.h"
#include "common/UserDefaults.h"
#include "platform/linux/gui/X11GlobalShortcut.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"
#include "support/QtPrinters.h"
#include "widgets/HotkeyDisplay.h"
#include "widgets/IdleKeycapDisplay.h"
#include "widgets/ShortcutRecorder.h"

#include <QHBoxLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {
const ShortcutName &kName = ShortcutName::toggleRecording();

void type(const QString &keys)
{
    ASSERT_TRUE(DesktopApplication::key(keys)) << keys.toStdString();
}

class HotkeyRecorderDesktopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        shortcuts.onKeyDown(kName, [this] { ++keyDowns; });
        ASSERT_EQ(shortcuts.grabOutcome(kName), GlobalShortcut::GrabOutcome::grabbed);
        auto *row = new QHBoxLayout(&window);
        display = new HotkeyDisplay(shortcuts, kName, &window);
        row->addWidget(display);
        window.setWindowTitle(QStringLiteral("hot-key recorder test"));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
    }

    // Clicks the display and waits until the recorder has the keyboard.
    void startRecording()
    {
        QTest::mouseClick(display, Qt::LeftButton, {}, QPoint(4, display->height() / 2));
        ASSERT_NE(display->recorder(), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return display->recorder() && display->recorder()->hasFocus(); }, 10000));
    }

    QStringList caps() const
    {
        return display->keycaps() && display->keycaps()->keys() ? *display->keycaps()->keys() : QStringList();
    }

    // Types `keys`, then the probe chord, and waits until the probe fired; returns how often the
    // first keys fired.
    int firingsOf(const QString &keys, const QString &probe)
    {
        const int before = keyDowns;
        type(keys);
        type(probe);
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyDowns > before; }, 10000)) << probe.toStdString() << " never fired";
        // What fired may have been the first keys: every press the display sent is handled by now.
        DisplayWait::drain();
        return keyDowns - before - 1;
    }

    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.json"))};
    GlobalShortcuts shortcuts{defaults, &X11GlobalShortcut::create};
    QWidget window;
    HotkeyDisplay *display = nullptr;
    int keyDowns = 0;
};

TEST_F(HotkeyRecorderDesktopTest, RecordedChordFiresAndTheOldOneNoLonger)
{
    startRecording();
    type(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display->isRecording(); }, 10000));
    EXPECT_EQ(caps(), (QStringList{"Ctrl", "Alt", "K"}));
    EXPECT_EQ(shortcuts.displayText(kName), QStringLiteral("Ctrl+Alt+K"));
    EXPECT_EQ(shortcuts.grabOutcome(kName), GlobalShortcut::GrabOutcome::grabbed);
    EXPECT_EQ(keyDowns, 0);

    EXPECT_EQ(firingsOf(QStringLiteral("super+shift+r"), QStringLiteral("ctrl+alt+k")), 0);
}

TEST_F(HotkeyRecorderDesktopTest, CurrentChordTypedIntoTheRecorderIsRecordedNotFired)
{
    startRecording();
    type(QStringLiteral("super+shift+r"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display->isRecording(); }, 10000));
    EXPECT_EQ(keyDowns, 0);
    EXPECT_EQ(caps(), (QStringList{"Super", "Shift", "R"}));
    // Grabbed again: fires from now on.
    type(QStringLiteral("super+shift+r"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyDowns == 1; }, 10000));
}

TEST_F(HotkeyRecorderDesktopTest, EscapeLeavesTheChordAsItWas)
{
    startRecording();
    type(QStringLiteral("Escape"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !display->isRecording(); }, 10000));
    EXPECT_EQ(shortcuts.displayText(kName), QStringLiteral("Super+Shift+R"));
    type(QStringLiteral("super+shift+r"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyDowns == 1; }, 10000));
}

} // namespace
