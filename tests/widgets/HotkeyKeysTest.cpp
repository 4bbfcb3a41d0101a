/*
 * Table tests for the pure helpers behind the hotkey row. HotkeyKeys turns a chord into cap
 * labels, takes the key out of a chord's text, and sizes a cap. ChordRecording decides what each
 * key press does while recording and what text shows while modifiers are held.
 */
#include "support/QtPrinters.h"
#include "widgets/ChordRecording.h"
#include "widgets/HotkeyKeys.h"

#include <gtest/gtest.h>

namespace {
// Short names so that the table rows read like the chords they stand for.
constexpr auto Super = Qt::MetaModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Alt = Qt::AltModifier;

TEST(HotkeyKeys, CapsInSuperShiftCtrlAltOrderThenTheKey)
{
    struct Case
    {
        std::optional<KeyChord> chord;
        std::optional<QStringList> keys;
    };
    // Caps always come in Super, Shift, Ctrl, Alt order and then the key. Plus shows as "+" and
    // PageUp as "PgUp". Both a missing chord and an empty KeyChord give no caps.
    const Case cases[] = {
        {KeyChord::defaultRecording(), QStringList{"Super", "Shift", "R"}},
        // All four, whatever order the chord's text uses ("Super+Ctrl+Alt+Shift+K").
        {KeyChord(Super | Shift | Ctrl | Alt, Qt::Key_K), QStringList{"Super", "Shift", "Ctrl", "Alt", "K"}},
        {KeyChord(Ctrl, Qt::Key_Plus), QStringList{"Ctrl", "+"}},
        {KeyChord(Alt, Qt::Key_PageUp), QStringList{"Alt", "PgUp"}},
        {KeyChord(Qt::NoModifier, Qt::Key_F9), QStringList{"F9"}},
        {std::nullopt, std::nullopt},
        {KeyChord(), std::nullopt}, // nothing to show counts as none
    };
    for (const Case &c : cases)
        EXPECT_EQ(HotkeyKeys::keys(c.chord), c.keys) << (c.chord ? c.chord->toString().toStdString() : "none");
}

TEST(HotkeyKeys, KeyLabelDropsTheModifierNames)
{
    EXPECT_EQ(HotkeyKeys::keyLabel(QStringLiteral("Super+Shift+R")), QStringLiteral("R"));
    // The key is what follows the last modifier name, so in "Ctrl++" the final plus is the key
    // itself, not a separator.
    EXPECT_EQ(HotkeyKeys::keyLabel(QStringLiteral("Ctrl++")), QStringLiteral("+"));
    EXPECT_EQ(HotkeyKeys::keyLabel(QStringLiteral("Shift+Super+Space")), QStringLiteral("Space"));
    EXPECT_EQ(HotkeyKeys::keyLabel(QStringLiteral("F5")), QStringLiteral("F5"));
}

// Example: one character takes the text width, at least 28 (9 → 28, 30 → 30). Two or more
// characters add 10 on each side, also at least 28 (8 → 28, 36 → 56).
TEST(HotkeyKeys, CapWidth)
{
    EXPECT_EQ(HotkeyKeys::capWidth(9, 1), 28) << "one character keeps the minimum";
    EXPECT_EQ(HotkeyKeys::capWidth(30, 1), 30);
    EXPECT_EQ(HotkeyKeys::capWidth(8, 2), 28);
    EXPECT_EQ(HotkeyKeys::capWidth(36, 5), 56) << "two or more characters: 10 on each side";
}

TEST(ChordRecording, WhatEachKeyDoes)
{
    using A = ChordRecording::Action;
    using Step = ChordRecording::Step;
    struct Case
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        Step step;
    };
    // Bare Escape cancels, and bare Backspace or Delete clears; with Ctrl or Alt the same keys are
    // recorded as chords. A lone modifier keeps reading without a refusal. A bare letter, or one
    // with only Shift, and Shift+Escape are refused, and the third field of the step is true in
    // those rows alone. F keys may stand bare, and the keypad flag is dropped from the chord.
    const Case cases[] = {
        {"Escape cancels", Qt::Key_Escape, {}, {A::cancel, std::nullopt, false}},
        {"Backspace clears", Qt::Key_Backspace, {}, {A::clear, std::nullopt, false}},
        {"Delete clears", Qt::Key_Delete, {}, {A::clear, std::nullopt, false}},
        {"Super+Shift+R", Qt::Key_R, Super | Shift, {A::record, KeyChord::defaultRecording(), false}},
        {"Ctrl+Escape is a chord", Qt::Key_Escape, Ctrl, {A::record, KeyChord(Ctrl, Qt::Key_Escape), false}},
        {"Alt+Backspace is a chord", Qt::Key_Backspace, Alt, {A::record, KeyChord(Alt, Qt::Key_Backspace), false}},
        {"bare F8", Qt::Key_F8, {}, {A::record, KeyChord(Qt::NoModifier, Qt::Key_F8), false}},
        {"Shift+F8", Qt::Key_F8, Shift, {A::record, KeyChord(Shift, Qt::Key_F8), false}},
        {"keypad flag dropped", Qt::Key_5, Ctrl | Qt::KeypadModifier, {A::record, KeyChord(Ctrl, Qt::Key_5), false}},
        {"Super alone", Qt::Key_Super_L, Super, {A::keepReading, std::nullopt, false}},
        {"Shift alone", Qt::Key_Shift, Shift, {A::keepReading, std::nullopt, false}},
        {"bare letter refused", Qt::Key_R, {}, {A::keepReading, std::nullopt, true}},
        {"Shift+letter refused", Qt::Key_R, Shift, {A::keepReading, std::nullopt, true}},
        {"Shift+Escape refused", Qt::Key_Escape, Shift, {A::keepReading, std::nullopt, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChordRecording::keyPressed(c.key, c.modifiers), c.step) << c.name;
}

TEST(ChordRecording, HeldText)
{
    // With nothing held the prompt shows. Held modifiers are listed Super before Shift, whatever
    // order the flags are given in, and end with "+…".
    EXPECT_EQ(ChordRecording::heldText({}), ChordRecording::prompt);
    EXPECT_EQ(ChordRecording::heldText(Shift | Super), QStringLiteral("Super+Shift+…"));
}

} // namespace
