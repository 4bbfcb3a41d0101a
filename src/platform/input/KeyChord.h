#pragma once

#include <QString>
#include <Qt>

#include <optional>

// One key combination of a global shortcut: any of the modifiers Super, Shift, Ctrl and Alt plus
// one key, as Qt names them (Super is Qt::MetaModifier). Written and read in the Linux form the
// desktop's own settings use: "Super+Shift+R", "Ctrl+Alt+F5", "Ctrl+," — modifiers in the order
// Super, Ctrl, Alt, Shift, then the key's name as QKeySequence writes it portably.
class KeyChord
{
public:
    // The four modifiers a chord can hold; others (keypad, group switch) are dropped.
    static constexpr Qt::KeyboardModifiers kModifierMask =
        Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

    KeyChord() = default;
    KeyChord(Qt::KeyboardModifiers modifiers, Qt::Key key);

    // Super+Shift+R.
    static KeyChord defaultRecording();

    // None when the text names no key, names an unknown modifier or key, or holds more than one key.
    static std::optional<KeyChord> fromString(const QString &text);

    Qt::KeyboardModifiers modifiers() const { return m_modifiers; }
    Qt::Key key() const { return m_key; }
    // A key is set and it is not itself a modifier key.
    bool isValid() const;
    // Fit to be grabbed for the whole desktop: valid, and holding Super, Ctrl or Alt, or a
    // function key (F1–F35) with any modifiers. Anything else (a bare letter, Shift with a
    // letter, Return, Space) would take that key from every program's typing.
    bool isGlobal() const;

    // "Super+Shift+R"; empty for an invalid chord.
    QString toString() const;
    // The key's own label: "R", "F5", "Space", ",".
    QString keyText() const;
    // The label of a modifier as it appears in the text and on key caps.
    static QString modifierText(Qt::KeyboardModifier modifier);
    // Shift, Ctrl, Alt, Super and the other keys that only modify.
    static bool isModifierKey(int key);

    bool operator==(const KeyChord &other) const = default;

private:
    Qt::KeyboardModifiers m_modifiers;
    Qt::Key m_key = Qt::Key_unknown;
};
