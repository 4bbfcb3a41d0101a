/*
 * Converts chords to and from the desktop's "Super+Shift+R" text, and decides whether a chord may
 * be grabbed for the whole desktop. One modifier table gives both the written order and the
 * accepted names. The constructor masks modifiers down to four, and fromString builds its chord
 * through that constructor.
 */
#include "platform/input/KeyChord.h"

#include <QKeySequence>

#include <array>

namespace {
struct ModifierName
{
    Qt::KeyboardModifier modifier;
    const char *text;
};

// The order the desktop writes them in.
constexpr std::array<ModifierName, 4> kModifierNames{{
    {Qt::MetaModifier, "Super"},
    {Qt::ControlModifier, "Ctrl"},
    {Qt::AltModifier, "Alt"},
    {Qt::ShiftModifier, "Shift"},
}};

// Other spellings read back (Qt's own "Meta", "Control").
std::optional<Qt::KeyboardModifier> modifierNamed(const QString &name)
{
    // Case is ignored, and flags are OR'd in whatever order they come, so "shift+SUPER+r" parses
    // too.
    for (const ModifierName &entry : kModifierNames) {
        if (name.compare(QLatin1String(entry.text), Qt::CaseInsensitive) == 0)
            return entry.modifier;
    }
    if (name.compare(QLatin1String("Meta"), Qt::CaseInsensitive) == 0)
        return Qt::MetaModifier;
    if (name.compare(QLatin1String("Control"), Qt::CaseInsensitive) == 0)
        return Qt::ControlModifier;
    return std::nullopt;
}
} // namespace

// Masking drops keypad and group-switch flags, so they never make two chords for the same keys
// compare unequal.
KeyChord::KeyChord(Qt::KeyboardModifiers modifiers, Qt::Key key) : m_modifiers(modifiers & kModifierMask), m_key(key) {}

KeyChord KeyChord::defaultRecording()
{
    return KeyChord(Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_R);
}

bool KeyChord::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

bool KeyChord::isValid() const
{
    return m_key != Qt::Key_unknown && m_key != 0 && !isModifierKey(m_key);
}

bool KeyChord::isGlobal() const
{
    // F1 to F35 are contiguous in Qt::Key. Shift alone is not a command modifier, so Shift+R fails
    // here.
    const bool functionKey = m_key >= Qt::Key_F1 && m_key <= Qt::Key_F35;
    const bool holdsCommandModifier = m_modifiers & (Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier);
    return isValid() && (functionKey || holdsCommandModifier);
}

QString KeyChord::modifierText(Qt::KeyboardModifier modifier)
{
    for (const ModifierName &entry : kModifierNames) {
        if (entry.modifier == modifier)
            return QString::fromLatin1(entry.text);
    }
    return {};
}

QString KeyChord::keyText() const
{
    if (!isValid())
        return {};
    return QKeySequence(m_key).toString(QKeySequence::PortableText);
}

QString KeyChord::toString() const
{
    if (!isValid())
        return {};
    QString text;
    // Walking the table rather than the flags fixes the output order: Shift|Meta with R gives
    // "Super+Shift+R".
    for (const ModifierName &entry : kModifierNames) {
        if (m_modifiers.testFlag(entry.modifier))
            text += QLatin1String(entry.text) + QLatin1Char('+');
    }
    return text + keyText();
}

std::optional<KeyChord> KeyChord::fromString(const QString &text)
{
    // Modifiers are the leading "Name+" pieces; whatever follows is one key's name, which may
    // itself be "+" ("Ctrl++").
    Qt::KeyboardModifiers modifiers;
    qsizetype at = 0;
    for (;;) {
        const qsizetype plus = text.indexOf(QLatin1Char('+'), at);
        // No '+' (-1), or a '+' at the very start of a piece, ends the modifiers, and so does a
        // '+' in last place. For "Ctrl++", the '+' at 4 yields Ctrl and sets at to 5. The next '+'
        // is at 5, equal to at, so "+" is left as the key name.
        if (plus <= at || plus == text.size() - 1)
            break;
        const auto modifier = modifierNamed(text.mid(at, plus - at).trimmed());
        if (!modifier)
            return std::nullopt;
        modifiers |= *modifier;
        at = plus + 1;
    }
    const QString keyName = text.mid(at).trimmed();
    if (keyName.isEmpty())
        return std::nullopt;
    const QKeySequence sequence = QKeySequence::fromString(keyName, QKeySequence::PortableText);
    // A leftover like "A, B" gives a sequence of two keys and is refused.
    if (sequence.count() != 1 || sequence[0].keyboardModifiers() != Qt::NoModifier)
        return std::nullopt;
    const KeyChord chord(modifiers, sequence[0].key());
    // Catches a key name that parses to no key or to a modifier key.
    if (!chord.isValid())
        return std::nullopt;
    return chord;
}
