/*
 * Resolves the recording chord from the shortcuts registry. It falls back to the default chord
 * when the registry is null or holds nothing under toggleRecording, and reports whether the
 * desktop refused to grab the chord.
 */
#include "onboarding/OnboardingHotKey.h"

#include "app/GlobalShortcuts.h"
#include "widgets/HotkeyKeys.h"

namespace OnboardingHotKey {
namespace {
KeyChord chord(GlobalShortcuts *shortcuts)
{
    const std::optional<KeyChord> registered = shortcuts ? shortcuts->shortcut(ShortcutName::toggleRecording()) : std::nullopt;
    return registered.value_or(KeyChord::defaultRecording());
}
} // namespace

QString text(GlobalShortcuts *shortcuts)
{
    return chord(shortcuts).toString();
}

QStringList keys(GlobalShortcuts *shortcuts)
{
    // When HotkeyKeys cannot split the chord, its whole text becomes a single key cap.
    return HotkeyKeys::keys(chord(shortcuts)).value_or(QStringList{text(shortcuts)});
}

bool isTaken(GlobalShortcuts *shortcuts)
{
    return shortcuts && shortcuts->grabOutcome(ShortcutName::toggleRecording()) == GlobalShortcut::GrabOutcome::taken;
}

bool isRefused(GlobalShortcuts *shortcuts)
{
    // Refused covers both grab outcomes, taken by another program or failed; a null registry
    // counts as neither.
    return isTaken(shortcuts)
           || (shortcuts && shortcuts->grabOutcome(ShortcutName::toggleRecording()) == GlobalShortcut::GrabOutcome::failed);
}
} // namespace OnboardingHotKey
