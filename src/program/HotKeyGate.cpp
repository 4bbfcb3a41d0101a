/*
 * Turns a recording hot-key press into one action, and starts a recording once the area selector
 * confirms. handleRecordingHotKey checks the recording state, onboarding and permissions in turn
 * and returns at the first check that decides the press. Only when all pass does it present the
 * selector, whose callback reaches startRecordingFromSelection through weak pointers.
 */
#include "program/HotKeyGate.h"

#include "app/AppState.h"
#include "app/OnboardingOpening.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "app/PreferencesStore.h"
#include "common/Log.h"
#include "selector/AreaSelectorWindowController.h"
#include "status/PillWindowController.h"

namespace {
void openOnboardingAt(OnboardingState &onboarding, OnboardingStep step)
{
    // The step is set before opening, so the setup window shows that step.
    onboarding.setCurrentStep(step);
    OnboardingOpening::openOnboarding();
}
} // namespace

void handleRecordingHotKey(AppState *appState, PreferencesStore *preferences, PermissionsManager *permissions,
                           OnboardingState *onboarding, AreaSelectorWindowController *areaSelector,
                           PillWindowController *pill)
{
    Logger &log = Log::hotkey();
    // The pill is optional: without it, a press during processing is only logged.
    if (!appState || !preferences || !permissions || !onboarding || !areaSelector) {
        log.error("dropped — one of state/preferences/permissions/onboarding/areaSelector was nil");
        return;
    }
    log.notice("fired — hasCompletedOnboarding=%1",
               Log::pub(onboarding->hasCompletedOnboarding() ? QStringLiteral("Y") : QStringLiteral("N")));

    if (appState->isRecordingActive()) {
        log.notice("active recording — stopping (toggle)");
        appState->stop();
        return;
    }
    if (appState->state() == RecordingState::processing()) {
        log.notice("processing in flight — flashing pill instead of starting");
        if (pill)
            pill->flash();
        return;
    }
    // No step is set here, so the window opens at whatever step the onboarding state already
    // holds.
    if (!onboarding->hasCompletedOnboarding()) {
        log.notice("gating: onboarding incomplete — opening onboarding");
        OnboardingOpening::openOnboarding();
        return;
    }

    // The statuses are refreshed first, so a permission granted since the last check counts.
    permissions->refresh();
    log.info("permission statuses — screen=%1 mic=%2 accessibility=%3",
             Log::pub(permissionStatusName(permissions->screenRecordingStatus())),
             Log::pub(permissionStatusName(permissions->microphoneStatus())),
             Log::pub(permissionStatusName(permissions->accessibilityStatus())));

    // Screen recording is checked before the microphone, so with both missing the setup opens at
    // screenRecording. Accessibility is only logged and never blocks a press.
    if (permissions->screenRecordingStatus() != PermissionStatus::granted) {
        log.notice("gating: screen recording not granted — opening onboarding @ screenRecording");
        openOnboardingAt(*onboarding, OnboardingStep::screenRecording);
        return;
    }
    if (permissions->microphoneStatus() != PermissionStatus::granted) {
        log.notice("gating: microphone not granted — opening onboarding @ microphone");
        openOnboardingAt(*onboarding, OnboardingStep::microphone);
        return;
    }

    log.notice("all gates passed — presenting area selector");
    // The selection may be confirmed after these objects are gone, so the callback keeps QPointers
    // that read as null then.
    const QPointer<AppState> weakState(appState);
    const QPointer<PreferencesStore> weakPreferences(preferences);
    areaSelector->present(
        *preferences,
        [weakState, weakPreferences](const SelectionRect &selection) {
            startRecordingFromSelection(weakState, weakPreferences, selection);
        },
        [] {});
}

void startRecordingFromSelection(const QPointer<AppState> &appState, const QPointer<PreferencesStore> &preferences,
                                 const SelectionRect &selection)
{
    if (!appState)
        return;
    // Any state other than idle is dismissed before the new recording starts.
    if (appState->state() != RecordingState::idle())
        appState->dismiss();
    // With the preferences gone, an empty device ID is passed.
    const QString microphone = preferences ? preferences->microphoneDeviceID() : QString();
    appState->startRecording(selection, microphone);
}
