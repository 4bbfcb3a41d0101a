#include "platform/linux/gui/X11GlobalShortcut.h"
#include "support/OtherClientKeyGrab.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"

#include "platform/linux/XcbSupport.h"
#include "support/QtPrinters.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

using Outcome = GlobalShortcut::GrabOutcome;

namespace {
const KeyChord kSuperShiftR = KeyChord::defaultRecording();
const KeyChord kCtrlAltK{Qt::ControlModifier | Qt::AltModifier, Qt::Key_K};

void type(const QString &keys)
{
    ASSERT_TRUE(DesktopApplication::key(keys)) << keys.toStdString();
}

// Moves Num Lock to another modifier bit for as long as it lives, as a keymap tool would.
class NumLockOnMod3
{
public:
    NumLockOnMod3() : m_connection(xcb_connect(nullptr, nullptr))
    {
        auto reply = Xcb::owned(xcb_get_modifier_mapping_reply(m_connection.get(), xcb_get_modifier_mapping(m_connection.get()), nullptr));
        if (!reply)
            return;
        m_perModifier = reply->keycodes_per_modifier;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
        m_original.assign(codes, codes + 8 * m_perModifier);
        std::vector<xcb_keycode_t> moved = m_original;
        const int mod2 = 4, mod3 = 5;
        for (int i = 0; i < m_perModifier; ++i) {
            std::swap(moved[mod2 * m_perModifier + i], moved[mod3 * m_perModifier + i]);
        }
        m_moved = set(moved);
    }
    ~NumLockOnMod3()
    {
        if (m_moved)
            set(m_original);
    }
    bool moved() const { return m_moved; }

private:
    bool set(const std::vector<xcb_keycode_t> &codes)
    {
        // The server refuses while a modifier key is down; it is not, here.
        auto reply = Xcb::owned(xcb_set_modifier_mapping_reply(
            m_connection.get(), xcb_set_modifier_mapping(m_connection.get(), uint8_t(m_perModifier), codes.data()), nullptr));
        return reply && reply->status == XCB_MAPPING_STATUS_SUCCESS;
    }

    Xcb::Connection m_connection;
    int m_perModifier = 0;
    std::vector<xcb_keycode_t> m_original;
    bool m_moved = false;
};

class X11GlobalShortcutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        ASSERT_NE(x11, nullptr) << "runs on the X11 desktop";
        shortcut = std::make_unique<X11GlobalShortcut>(x11->connection());
        spy = std::make_unique<QSignalSpy>(shortcut.get(), &GlobalShortcut::pressed);
    }

    // Presses `keys`, then the probe chord that is grabbed, and waits for the probe: whatever the
    // first press did has been delivered by then. Returns how often the first one fired.
    int firingsOf(const QString &keys, const QString &probe)
    {
        const int before = int(spy->count());
        type(keys);
        type(probe);
        EXPECT_TRUE(spy->wait(10000) || spy->count() > before) << "the probe " << probe.toStdString() << " never fired";
        // What fired may have been the first press: every press the display sent is handled by now.
        DisplayWait::drain();
        return int(spy->count()) - before - 1;
    }

    std::unique_ptr<X11GlobalShortcut> shortcut;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(X11GlobalShortcutTest, ChordFiresWhateverLocksAreOn)
{
    ASSERT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    type(QStringLiteral("super+shift+r"));
    ASSERT_TRUE(spy->wait(10000));
    EXPECT_EQ(spy->count(), 1);

    for (const QString &lock : {QStringLiteral("Caps_Lock"), QStringLiteral("Num_Lock")}) {
        type(lock); // on
        const int before = int(spy->count());
        type(QStringLiteral("super+shift+r"));
        EXPECT_TRUE(spy->wait(10000)) << lock.toStdString() << " on";
        EXPECT_EQ(spy->count(), before + 1);
        type(lock); // off again
    }
    type(QStringLiteral("Caps_Lock"));
    type(QStringLiteral("Num_Lock"));
    const int before = int(spy->count());
    type(QStringLiteral("super+shift+r"));
    EXPECT_TRUE(spy->wait(10000)) << "both locks on";
    EXPECT_EQ(spy->count(), before + 1);
    type(QStringLiteral("Caps_Lock"));
    type(QStringLiteral("Num_Lock"));
}

TEST_F(X11GlobalShortcutTest, NewKeymapIsGrabbedAfresh)
{
    ASSERT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    // The new mapping reaches the shortcut through the event loop: press until it has.
    const auto firesSoon = [this] {
        return QTest::qWaitFor([this] { return DesktopApplication::key(QStringLiteral("super+shift+r")) && spy->wait(300); }, 10000);
    };
    {
        NumLockOnMod3 remap;
        ASSERT_TRUE(remap.moved());
        type(QStringLiteral("Num_Lock"));
        EXPECT_TRUE(firesSoon()) << "Num Lock on, now on Mod3";
        type(QStringLiteral("Num_Lock"));
    }
    type(QStringLiteral("Num_Lock"));
    EXPECT_TRUE(firesSoon()) << "Num Lock on, back on Mod2";
    type(QStringLiteral("Num_Lock"));
    EXPECT_EQ(shortcut->outcome(), Outcome::grabbed);
}

TEST_F(X11GlobalShortcutTest, HeldChordFiresOnce)
{
    ASSERT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    // Held long enough for the server's auto-repeat to send the key again and again.
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                       QStringLiteral("xdotool keydown super+shift+r; sleep 1.5; xdotool keyup r shift super")}),
              0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return spy->count() > 0; }, 10000));
    EXPECT_EQ(firingsOf(QStringLiteral("shift"), QStringLiteral("super+shift+r")), 0);
    EXPECT_EQ(spy->count(), 2) << "one for the held press, one for the next";
}

TEST_F(X11GlobalShortcutTest, OtherModifiersDoNotFire)
{
    ASSERT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    EXPECT_EQ(firingsOf(QStringLiteral("super+r"), QStringLiteral("super+shift+r")), 0);
    EXPECT_EQ(firingsOf(QStringLiteral("ctrl+super+shift+r"), QStringLiteral("super+shift+r")), 0);
}

TEST_F(X11GlobalShortcutTest, RegrabLetsTheOldChordGo)
{
    ASSERT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    ASSERT_EQ(shortcut->grab(kCtrlAltK), Outcome::grabbed);
    EXPECT_EQ(shortcut->chord(), kCtrlAltK);
    EXPECT_EQ(firingsOf(QStringLiteral("super+shift+r"), QStringLiteral("ctrl+alt+k")), 0);

    // Another client can have the old chord now.
    OtherClientKeyGrab other(kSuperShiftR);
    EXPECT_TRUE(other.holds());
}

TEST_F(X11GlobalShortcutTest, SuspendedChordDoesNotFireUntilResumed)
{
    ASSERT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    shortcut->suspend();
    EXPECT_TRUE(shortcut->isSuspended());
    {
        // Suspended, the chord is free: another client may take it for a moment.
        OtherClientKeyGrab other(kSuperShiftR);
        EXPECT_TRUE(other.holds());
    }
    EXPECT_EQ(shortcut->resume(), Outcome::grabbed);
    type(QStringLiteral("super+shift+r"));
    EXPECT_TRUE(spy->wait(10000));
}

TEST_F(X11GlobalShortcutTest, ChordHeldByAnotherClientIsTakenAndNothingIsKept)
{
    {
        OtherClientKeyGrab other(kSuperShiftR);
        ASSERT_TRUE(other.holds());
        EXPECT_EQ(shortcut->grab(kSuperShiftR), Outcome::taken);
        EXPECT_EQ(shortcut->outcome(), Outcome::taken);
        EXPECT_EQ(shortcut->chord(), kSuperShiftR) << "still the chord asked for";
        // The other client keeps it whole: a grab of the last combination is still refused.
        OtherClientKeyGrab third(kSuperShiftR);
        EXPECT_FALSE(third.holds());
    }
    // Once the other program has gone, asking again gets it.
    EXPECT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    type(QStringLiteral("super+shift+r"));
    EXPECT_TRUE(spy->wait(10000));
}

TEST_F(X11GlobalShortcutTest, ReleaseAndEndOfLifeFreeTheChord)
{
    ASSERT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    shortcut->release();
    EXPECT_EQ(shortcut->chord(), std::nullopt);
    EXPECT_EQ(shortcut->outcome(), Outcome::nothingToGrab);
    EXPECT_TRUE(OtherClientKeyGrab(kSuperShiftR).holds());

    ASSERT_EQ(shortcut->grab(kSuperShiftR), Outcome::grabbed);
    shortcut.reset();
    EXPECT_TRUE(OtherClientKeyGrab(kSuperShiftR).holds());
}

TEST_F(X11GlobalShortcutTest, NoChordAndUnknownKeys)
{
    EXPECT_EQ(shortcut->grab(std::nullopt), Outcome::nothingToGrab);
    EXPECT_EQ(shortcut->grab(KeyChord(Qt::ControlModifier, Qt::Key_LaunchG)), Outcome::failed);
}

} // namespace
