/*
 * Applies the recorder's key rules in order. Escape, Backspace and Delete count only without
 * modifiers. Modifier keys and unknown keys return the default keepReading step. Any other key
 * becomes a chord, which is recorded when global and refused otherwise.
 */
#include "widgets/ChordRecording.h"

namespace ChordRecording {

Step keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    // Masking first means only the bits KeyChord counts decide whether Escape or Backspace was
    // pressed alone.
    modifiers &= KeyChord::kModifierMask;
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape)
        return {Action::cancel, std::nullopt, false};
    if (modifiers == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete))
        return {Action::clear, std::nullopt, false};
    if (KeyChord::isModifierKey(key) || key == Qt::Key_unknown || key == 0)
        return {};
    const KeyChord chord(modifiers, Qt::Key(key));
    if (chord.isGlobal())
        return {Action::record, chord, false};
    return {Action::keepReading, std::nullopt, true};
}

QString heldText(Qt::KeyboardModifiers modifiers)
{
    QString text;
    for (Qt::KeyboardModifier modifier : {Qt::MetaModifier, Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier}) {
        if (modifiers.testFlag(modifier))
            text += KeyChord::modifierText(modifier) + QLatin1Char('+');
    }
    return text.isEmpty() ? prompt : text + QStringLiteral("…");
}

} // namespace ChordRecording
