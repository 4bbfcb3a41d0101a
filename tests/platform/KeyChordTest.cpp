/*
 * Checks that KeyChord turns a modifier set and a key into text and back without loss, that
 * parsing takes looser spellings and refuses text that names no complete chord, and that a
 * modifier key alone never makes a valid chord. The X11 side is checked as pure functions: Qt keys
 * to keysyms, chord modifiers to core modifier bits under a keymap's masks, and the lock-key
 * states a grab must cover. No display connection is needed because the masks are filled in by
 * hand.
 */
#include "platform/KeyChord.h"
#include "platform/linux/X11KeyMapping.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

namespace {
// Short names for Qt's modifier flags; Super is Qt's Meta flag, so the text "Super" and the parsed
// "Meta" both land on it.
constexpr auto Super = Qt::MetaModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;

TEST(KeyChord, TextAndParseRoundTrip)
{
    struct Case
    {
        KeyChord chord;
        const char *text;
    };
    // Each text is canonical: toString must produce it exactly and fromString must rebuild the
    // same chord, including keys whose names are the separator itself, as in "Ctrl++".
    const Case cases[] = {
        {KeyChord::defaultRecording(), "Super+Shift+R"},
        {KeyChord(Shift | Super, Qt::Key_R), "Super+Shift+R"}, // the order is the desktop's, not the caller's
        {KeyChord(Super | Ctrl | Alt | Shift, Qt::Key_K), "Super+Ctrl+Alt+Shift+K"},
        {KeyChord(Ctrl, Qt::Key_Comma), "Ctrl+,"},
        {KeyChord(Ctrl, Qt::Key_Plus), "Ctrl++"},
        {KeyChord(Alt, Qt::Key_F5), "Alt+F5"},
        {KeyChord(Super, Qt::Key_Space), "Super+Space"},
        {KeyChord(Ctrl | Shift, Qt::Key_PageDown), "Ctrl+Shift+PgDown"},
        {KeyChord(Qt::NoModifier, Qt::Key_F12), "F12"},
        {KeyChord(Super | Qt::KeypadModifier, Qt::Key_5), "Super+5"}, // keypad is not a chord modifier
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.chord.toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(KeyChord::fromString(QString::fromUtf8(c.text)), c.chord) << c.text;
    }
}

TEST(KeyChord, ParseAcceptsOtherSpellingsAndRefusesWhatIsNoChord)
{
    EXPECT_EQ(KeyChord::fromString(QStringLiteral("shift+super+r")), KeyChord::defaultRecording());
    EXPECT_EQ(KeyChord::fromString(QStringLiteral("Meta+Shift+R")), KeyChord::defaultRecording());
    EXPECT_EQ(KeyChord::fromString(QStringLiteral("Control+Alt+Delete")), KeyChord(Ctrl | Alt, Qt::Key_Delete));
    EXPECT_EQ(KeyChord::fromString(QStringLiteral(" Super + Shift + R ")), KeyChord::defaultRecording());
    // A lone "+" is the Plus key with no modifiers, not an empty separator.
    EXPECT_EQ(KeyChord::fromString(QStringLiteral("+")), KeyChord(Qt::NoModifier, Qt::Key_Plus));

    // Each of these has no key, names an unknown modifier or key, or carries extra text after the
    // key, so fromString returns nullopt rather than a partial chord.
    for (const char *text : {"", "Super+", "Super+Shift", "Hyper+R", "Super+Shift+R, T", "Super+Nonsense"})
        EXPECT_EQ(KeyChord::fromString(QString::fromUtf8(text)), std::nullopt) << text;
}

TEST(KeyChord, ModifierKeysAreNoChord)
{
    EXPECT_FALSE(KeyChord().isValid());
    EXPECT_FALSE(KeyChord(Super, Qt::Key_Shift).isValid());
    EXPECT_FALSE(KeyChord(Shift, Qt::Key_Super_L).isValid());
    // An invalid chord prints as empty text, whatever modifiers it holds.
    EXPECT_EQ(KeyChord(Super, Qt::Key_Meta).toString(), QString());
    EXPECT_TRUE(KeyChord(Super, Qt::Key_Escape).isValid());
}

TEST(X11KeyMapping, KeysymsOfQtKeys)
{
    struct Case
    {
        Qt::Key key;
        xcb_keysym_t keysym;
    };
    // Key_LaunchG expects 0, the value keysymFor gives for a key with no keysym.
    const Case cases[] = {
        {Qt::Key_R, XK_r},          {Qt::Key_0, XK_0},         {Qt::Key_Comma, XK_comma},
        {Qt::Key_Space, XK_space},  {Qt::Key_F1, XK_F1},       {Qt::Key_F24, XK_F24},
        {Qt::Key_Escape, XK_Escape}, {Qt::Key_PageUp, XK_Prior}, {Qt::Key_Return, XK_Return},
        {Qt::Key_Adiaeresis, XK_Adiaeresis}, {Qt::Key_LaunchG, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(X11KeyMapping::keysymFor(c.key), c.keysym) << c.key;
}

TEST(X11KeyMapping, ModifiersAndLockCombinations)
{
    X11KeyMapping::ModifierMasks masks;
    masks.super = XCB_MOD_MASK_4;
    masks.alt = XCB_MOD_MASK_1;
    masks.numLock = XCB_MOD_MASK_2;
    EXPECT_EQ(X11KeyMapping::modifierBits(Super | Shift, masks), XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT);
    EXPECT_EQ(X11KeyMapping::modifierBits(Ctrl | Alt, masks), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);

    // Caps Lock and Num Lock: four combinations; Scroll Lock on Mod5 makes eight.
    EXPECT_EQ(X11KeyMapping::lockCombinations(masks),
              (std::vector<uint16_t>{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}));
    masks.scrollLock = XCB_MOD_MASK_5;
    EXPECT_EQ(X11KeyMapping::lockCombinations(masks).size(), 8u);
    // A keymap without Num Lock or Scroll Lock: Caps Lock only.
    masks.numLock = masks.scrollLock = 0;
    EXPECT_EQ(X11KeyMapping::lockCombinations(masks), (std::vector<uint16_t>{0, XCB_MOD_MASK_LOCK}));
}

} // namespace
