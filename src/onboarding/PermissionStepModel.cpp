/*
 * Drives one permission step: it takes the shown status from the onboarding state's pin when one
 * is present, else from the permissions manager, and maps it to a screen. Between enter() and
 * leave() it listens to both sources and re-derives the status on each signal. Each re-derivation
 * feeds the status to the manager's polling and bumps a generation counter. On an unpinned grant
 * it schedules a move 900 ms later that runs only if nothing has bumped the counter since. The
 * button actions request(), secondaryAction() and advance() do nothing once the step is inactive.
 */
#include "onboarding/PermissionStepModel.h"

#include "app/GlobalShortcuts.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "common/TimerSource.h"
#include "onboarding/OnboardingHotKey.h"

#include <chrono>

using namespace std::chrono_literals;

// Only the accessibility step keeps the shortcuts pointer; the other permissions store null, so
// hot-key calls for them are handed null.
PermissionStepModel::PermissionStepModel(Permission permission, OnboardingState &onboarding,
                                         PermissionsManager &permissions, TimerSource &timers, GlobalShortcuts *shortcuts,
                                         QObject *parent)
    : QObject(parent), m_permission(permission), m_onboarding(onboarding), m_permissions(permissions), m_timers(timers),
      m_shortcuts(permission == Permission::accessibility ? shortcuts : nullptr)
{
}

PermissionStepModel::~PermissionStepModel()
{
    // Destruction goes through leave(), so a model destroyed while active still disconnects, drops
    // its pending move and stops the manager's polling.
    leave();
}

std::optional<PermissionStatus> PermissionStepModel::pin() const
{
    switch (m_permission) {
    case Permission::screenRecording: return m_onboarding.pinnedScreenSubState();
    case Permission::microphone: return m_onboarding.pinnedMicSubState();
    case Permission::accessibility: return m_onboarding.pinnedAccessSubState();
    }
    // Reached only for a permission value outside the three cases: such a step has no pin.
    return std::nullopt;
}

PermissionStatus PermissionStepModel::shownStatus() const
{
    if (const auto pinned = pin())
        return *pinned;
    switch (m_permission) {
    case Permission::screenRecording: return m_permissions.screenRecordingStatus();
    case Permission::microphone: return m_permissions.microphoneStatus();
    case Permission::accessibility: return m_permissions.accessibilityStatus();
    }
    // Same fallback as notDetermined, so an unknown permission shows the request screen.
    return PermissionStatus::notDetermined;
}

PermissionStepModel::Screen PermissionStepModel::screen() const
{
    switch (shownStatus()) {
    case PermissionStatus::granted: return Screen::granted;
    case PermissionStatus::denied: return Screen::denied;
    case PermissionStatus::unavailable: return Screen::unavailable;
    case PermissionStatus::notAnswering: return Screen::notAnswering;
    // notDetermined falls out of the switch to the request screen.
    case PermissionStatus::notDetermined: break;
    }
    return Screen::request;
}

bool PermissionStepModel::isHotKeyRefused() const
{
    return OnboardingHotKey::isRefused(m_shortcuts);
}

bool PermissionStepModel::autoAdvance() const
{
    return !pin().has_value();
}

void PermissionStepModel::enter()
{
    // A second enter() while active returns here, so the signal connections are never made twice.
    if (m_active)
        return;
    m_active = true;
    // One handler serves the status signal and the pin signal alike, since followShownStatus
    // re-reads both sources each time.
    const auto changed = [this] { followShownStatus(); };
    switch (m_permission) {
    case Permission::screenRecording:
        connect(&m_permissions, &PermissionsManager::screenRecordingStatusChanged, this, changed);
        connect(&m_onboarding, &OnboardingState::pinnedScreenSubStateChanged, this, changed);
        break;
    case Permission::microphone:
        connect(&m_permissions, &PermissionsManager::microphoneStatusChanged, this, changed);
        connect(&m_onboarding, &OnboardingState::pinnedMicSubStateChanged, this, changed);
        break;
    case Permission::accessibility:
        connect(&m_permissions, &PermissionsManager::accessibilityStatusChanged, this, changed);
        connect(&m_onboarding, &OnboardingState::pinnedAccessSubStateChanged, this, changed);
        if (m_shortcuts) {
            // The manager's status follows each grab by itself; a refused chord (taken, or
            // another one picked here) changes what the request screen says.
            connect(m_shortcuts, &GlobalShortcuts::grabOutcomeChanged, this, [this](const QString &name) {
                // Only the toggle-recording shortcut's outcome counts, and only on the request
                // screen, the one screen that reads isHotKeyRefused(); the status is unchanged, so
                // followShownStatus is not called.
                if (name == ShortcutName::toggleRecording().text && m_active && screen() == Screen::request)
                    emit shownStatusChanged();
            });
        }
        break;
    }
    // Runs once at entry so that polling and a possible automatic move start for the status
    // already shown. On the first entry m_lastShown is still empty, so the view is told to draw.
    followShownStatus();
}

void PermissionStepModel::leave()
{
    if (!m_active)
        return;
    m_active = false;
    // Drops every connection from each source to this model, including the lambdas, which were
    // connected with this model as context.
    disconnect(&m_permissions, nullptr, this, nullptr);
    disconnect(&m_onboarding, nullptr, this, nullptr);
    if (m_shortcuts)
        disconnect(m_shortcuts, nullptr, this, nullptr);
    // A move scheduled before leave() now carries a stale generation; its lambda also finds
    // m_active false.
    ++m_autoAdvanceGeneration;
    m_permissions.stopPolling();
}

void PermissionStepModel::followShownStatus()
{
    // Signals that reach the model after leave() change nothing.
    if (!m_active)
        return;
    const PermissionStatus shown = shownStatus();
    // A pin change that leaves the status alone still changes whether the step moves on by itself.
    const bool statusChanged = m_lastShown != shown;
    m_lastShown = shown;

    // Polling gets every re-derivation, including those where only the pin changed.
    m_permissions.updatePolling(shown);

    // Every new status drops the move that an earlier one scheduled.
    const quint64 generation = ++m_autoAdvanceGeneration;
    // Example: an unpinned grant makes the generation 5 and schedules the move. If denied arrives
    // 0.5 s later, the generation becomes 6, so the timer finds 6 ≠ 5 and does nothing.
    if (shown == PermissionStatus::granted && autoAdvance()) {
        m_timers.singleShot(900ms, this, [this, generation] {
            if (m_active && generation == m_autoAdvanceGeneration)
                advance();
        });
    }
    // The view redraws only when the status differs from the last one seen.
    if (statusChanged)
        emit shownStatusChanged();
}

void PermissionStepModel::request()
{
    // A click that lands after the step has left does nothing.
    if (!m_active)
        return;
    switch (m_permission) {
    case Permission::screenRecording:
        m_permissions.requestScreenRecording();
        break;
    case Permission::microphone:
        // The answer arrives through the manager's refresh; this step only asks.
        m_permissions.requestMicrophone();
        break;
    case Permission::accessibility:
        // Accessibility has nothing to ask, so its Continue goes straight to advance().
        advance();
        break;
    }
}

void PermissionStepModel::secondaryAction()
{
    if (!m_active)
        return;
    switch (m_permission) {
    case Permission::screenRecording:
        m_permissions.recheckScreenRecording();
        break;
    case Permission::microphone:
        m_permissions.refresh();
        break;
    case Permission::accessibility:
        advance();
        break;
    }
}

void PermissionStepModel::advance()
{
    // Any click or timer after leave() leaves the onboarding where it is.
    if (!m_active)
        return;
    m_onboarding.advance();
}

bool PermissionStepModel::hasSettingsPage() const
{
    return m_permissions.hasSettingsPage(m_permission);
}

void PermissionStepModel::openSettingsPage()
{
    m_permissions.openSettingsPage(m_permission);
}
