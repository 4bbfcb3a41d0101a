#pragma once

#include "pipeline/SelectionRect.h"

#include <QPointer>

class AppState;
class AreaSelectorWindowController;
class OnboardingState;
class PermissionsManager;
class PillWindowController;
class PreferencesStore;

// What a press of the recording hot key does, decided in a fixed order: stop the running
// recording; flash the pill while a result is being made; send the user to the setup window at
// the step that is missing (onboarding, screen recording, microphone); otherwise present the
// area selector, whose confirmation starts the recording. Any null argument but the pill drops
// the press. Main thread only; the arguments are held only for the call.
void handleRecordingHotKey(AppState *appState, PreferencesStore *preferences, PermissionsManager *permissions,
                           OnboardingState *onboarding, AreaSelectorWindowController *areaSelector,
                           PillWindowController *pill);

// The area selector's confirmation: dismisses a result or failure still on show, then records the
// selection with the stored microphone (the system default when the preferences are gone).
void startRecordingFromSelection(const QPointer<AppState> &appState, const QPointer<PreferencesStore> &preferences,
                                 const SelectionRect &selection);
