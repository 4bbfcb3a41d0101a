#pragma once

#include <QString>
#include <QStringList>

class GlobalShortcuts;

// The recording hot key as the setup window names it: the chord registered under
// `toggleRecording` (its default while there are no shortcuts or the user cleared it).
namespace OnboardingHotKey {
// "Super+Shift+R".
QString text(GlobalShortcuts *shortcuts);
// One entry per key cap: "Super", "Shift", "R".
QStringList keys(GlobalShortcuts *shortcuts);
// The desktop refused the chord: another program holds it, or it cannot be grabbed here.
bool isRefused(GlobalShortcuts *shortcuts);
bool isTaken(GlobalShortcuts *shortcuts);
} // namespace OnboardingHotKey
