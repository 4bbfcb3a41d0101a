/*
 * Turns backend answers and two stored request markers into three observable permission statuses,
 * and runs the timers around them. refresh is the hub: the constructor, requests, poll ticks, the
 * watchdog and rechecks all end in it, and it compares the old and new statuses to bring the
 * application forward on a fresh grant. A screen-recording request stays open through
 * m_isAwaitingScreenRecordingResponse until the next activation or the 2-second watchdog finalizes
 * it and stores the marker. Polling and monitoring each hold a repeating timer handle, and
 * resetting it ends them. Monitoring ends itself on the first loss and hands over its callback.
 */
#include "app/PermissionsManager.h"

#include "app/BringToFrontTask.h"
#include "common/Log.h"
#include "common/TimerSource.h"
#include "common/UserDefaults.h"

#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

PermissionsManager::PermissionsManager(UserDefaults &defaults, std::unique_ptr<PermissionBackend> backend,
                                       std::unique_ptr<AppWindows> windows, TimerSource &timers, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_backend(std::move(backend)), m_windows(std::move(windows)),
      m_timers(timers)
{
    // This first refresh sets m_hasPerformedInitialRefresh, which lets later refreshes bring the
    // application forward.
    refresh();
}

PermissionsManager::~PermissionsManager() = default;

// MARK: statuses

PermissionStatus PermissionsManager::computeScreenRecordingStatus() const
{
    // m_screenRecordingGrantedViaShareable is the probe result from the last
    // recheckScreenRecording. Either source alone counts as granted.
    if (m_backend->screenCapturePreflight() || m_screenRecordingGrantedViaShareable)
        return PermissionStatus::granted;
    // While a request is open, the status stays notDetermined even if the marker is already
    // stored, so it never reads denied mid-request.
    if (m_isAwaitingScreenRecordingResponse)
        return PermissionStatus::notDetermined;
    // For example, with the marker stored, preflight false, no probe success and no open request,
    // the status is denied.
    if (m_defaults.boolValue(hasRequestedScreenRecordingKey).value_or(false))
        return PermissionStatus::denied;
    return PermissionStatus::notDetermined;
}

PermissionStatus PermissionsManager::computeMicrophoneStatus(PermissionBackend::MicrophoneCheck check) const
{
    switch (m_backend->microphoneAuthorization(check)) {
    case PermissionBackend::MicrophoneAuthorization::authorized:
        return PermissionStatus::granted;
    case PermissionBackend::MicrophoneAuthorization::denied:
        return PermissionStatus::denied;
    case PermissionBackend::MicrophoneAuthorization::unavailable:
        // Nothing was refused: there is no microphone. The setup can't go on without one either.
        return PermissionStatus::unavailable;
    case PermissionBackend::MicrophoneAuthorization::notAnswering:
        return PermissionStatus::notAnswering;
    // Only notDetermined falls through to the stored-marker check below.
    case PermissionBackend::MicrophoneAuthorization::notDetermined:
        break;
    }
    // Asked before and still undetermined: treated as granted (capture will tell).
    return m_defaults.boolValue(hasRequestedMicrophoneKey).value_or(false) ? PermissionStatus::granted
                                                                            : PermissionStatus::notDetermined;
}

PermissionStatus PermissionsManager::computeAccessibilityStatus() const
{
    // Never denied: the application never asks for it.
    return m_backend->accessibilityTrusted() ? PermissionStatus::granted : PermissionStatus::notDetermined;
}

void PermissionsManager::setScreenRecordingStatus(PermissionStatus status)
{
    // Equal values emit nothing, so observers hear only real changes.
    if (m_screenRecordingStatus == status)
        return;
    m_screenRecordingStatus = status;
    emit screenRecordingStatusChanged();
}

void PermissionsManager::setMicrophoneStatus(PermissionStatus status)
{
    if (m_microphoneStatus == status)
        return;
    m_microphoneStatus = status;
    emit microphoneStatusChanged();
}

void PermissionsManager::setAccessibilityStatus(PermissionStatus status)
{
    if (m_accessibilityStatus == status)
        return;
    m_accessibilityStatus = status;
    emit accessibilityStatusChanged();
}

void PermissionsManager::refresh()
{
    refresh(PermissionBackend::MicrophoneCheck::onDemand);
}

void PermissionsManager::refresh(PermissionBackend::MicrophoneCheck check)
{
    // The old values are captured before the setters overwrite them, so the grant check below can
    // compare before with after.
    const PermissionStatus oldScreen = m_screenRecordingStatus;
    const PermissionStatus oldMicrophone = m_microphoneStatus;
    const PermissionStatus oldAccessibility = m_accessibilityStatus;

    setScreenRecordingStatus(computeScreenRecordingStatus());
    setMicrophoneStatus(computeMicrophoneStatus(check));
    setAccessibilityStatus(computeAccessibilityStatus());

    const auto becameGranted = [](PermissionStatus before, PermissionStatus after) {
        return before != PermissionStatus::granted && after == PermissionStatus::granted;
    };
    // For example, when a poll sees screen recording go from denied to granted, the application
    // comes forward. The same change during the constructor's refresh does not.
    if (m_hasPerformedInitialRefresh
        && (becameGranted(oldScreen, m_screenRecordingStatus) || becameGranted(oldMicrophone, m_microphoneStatus)
            || becameGranted(oldAccessibility, m_accessibilityStatus)))
        bringAppToFront();

    // The flag is set after the grant check, so the very first refresh can never bring the
    // application forward.
    if (!m_hasPerformedInitialRefresh) {
        m_hasPerformedInitialRefresh = true;
        emit hasPerformedInitialRefreshChanged();
    }
}

// MARK: screen-recording request

void PermissionsManager::requestScreenRecording()
{
    // A second request while one is open is ignored.
    if (m_isAwaitingScreenRecordingResponse)
        return;
    // The flag is set first, so the refresh below computes notDetermined rather than denied. The
    // observer is connected before the backend call, so an activation after the request is caught.
    m_isAwaitingScreenRecordingResponse = true;
    observeScreenRecordingResponse();
    m_backend->requestScreenCapture();
    refresh();
    startPolling();
    screenRecordingRequestWatchdog();
}

void PermissionsManager::observeScreenRecordingResponse()
{
    // The guard keeps a second connection from finalizing twice.
    if (m_screenRecordingResponseObserver)
        return;
    // Queued: the handler runs as its own main-thread task after the activation.
    m_screenRecordingResponseObserver = connect(
        m_windows.get(), &AppWindows::becameActive, this, [this] { finalizeScreenRecordingRequest(); },
        Qt::QueuedConnection);
}

void PermissionsManager::screenRecordingRequestWatchdog()
{
    m_timers.singleShot(2s, this, [this] {
        // If an activation already finalized the request, the watchdog does nothing.
        if (!m_isAwaitingScreenRecordingResponse)
            return;
        Log::permissions().notice("CGRequest appears to have been a no-op — force-finalizing");
        finalizeScreenRecordingRequest();
    });
}

void PermissionsManager::finalizeScreenRecordingRequest()
{
    // Both the activation and the watchdog can arrive here; the second one is a no-op.
    if (!m_isAwaitingScreenRecordingResponse)
        return;
    m_isAwaitingScreenRecordingResponse = false;
    // The marker is stored before the refresh. A request that left preflight false and the probe
    // unset therefore now reads as denied.
    m_defaults.setValue(hasRequestedScreenRecordingKey, true);
    if (m_screenRecordingResponseObserver) {
        disconnect(m_screenRecordingResponseObserver);
        m_screenRecordingResponseObserver = {};
    }
    refresh();
}

void PermissionsManager::recheckScreenRecording()
{
    // A successful preflight alone makes the refresh compute granted.
    if (m_backend->screenCapturePreflight()) {
        refresh();
        return;
    }
    const bool wasGranted = m_screenRecordingGrantedViaShareable;
    m_screenRecordingGrantedViaShareable = m_backend->canSeeOtherWindows();
    // Only a false-to-true flip refreshes. A flip back to false updates the flag but leaves the
    // status until the next refresh.
    if (!wasGranted && m_screenRecordingGrantedViaShareable)
        refresh();
}

// MARK: microphone request

void PermissionsManager::requestMicrophone(std::function<void()> done)
{
    // The marker is stored before asking, so a still-undetermined answer then refreshes as
    // granted.
    m_defaults.setValue(hasRequestedMicrophoneKey, true);
    // The backend callback may run after the manager is gone; the QPointer turns it into a no-op
    // then.
    QPointer<PermissionsManager> self(this);
    // The answer itself is not used: the refresh reads it back.
    m_backend->requestMicrophone([self, done = std::move(done)] {
        if (!self)
            return;
        self->refresh();
        if (done)
            done();
    });
}

// MARK: polling

void PermissionsManager::startPolling()
{
    // Each polling session has one timer; starting again while one is running changes nothing.
    if (m_pollTimer)
        return;
    m_pollTimer = m_timers.repeating(1s, [this] { refresh(PermissionBackend::MicrophoneCheck::poll); });
    // Reset for each session, so the window's own first activation is skipped again.
    m_hasSeenFirstFocusReturnInPollingSession = false;
    if (!m_pollingFocusObserver) {
        m_pollingFocusObserver = connect(
            m_windows.get(), &AppWindows::becameActive, this, [this] { handleActivationWhilePolling(); },
            Qt::QueuedConnection);
    }
}

void PermissionsManager::stopPolling()
{
    // Dropping the handle is what ends the polling; isPolling reads this pointer.
    m_pollTimer.reset();
    if (m_pollingFocusObserver) {
        disconnect(m_pollingFocusObserver);
        m_pollingFocusObserver = {};
    }
    m_hasSeenFirstFocusReturnInPollingSession = false;
}

// For example, granted or notDetermined stops polling, and denied starts it.
void PermissionsManager::updatePolling(PermissionStatus status)
{
    // A missing microphone is watched for like a refused one: plugged in, the step goes on by itself,
    // and so it does once a sound server that did not answer answers.
    if (status == PermissionStatus::denied || status == PermissionStatus::unavailable
        || status == PermissionStatus::notAnswering)
        startPolling();
    else
        stopPolling();
}

void PermissionsManager::handleActivationWhilePolling()
{
    // The first activation of a session is the window coming up itself.
    if (!m_hasSeenFirstFocusReturnInPollingSession) {
        m_hasSeenFirstFocusReturnInPollingSession = true;
        return;
    }
    // During an open request, the activation belongs to finalizeScreenRecordingRequest instead.
    if (m_isAwaitingScreenRecordingResponse)
        return;
    // The request flag is checked again after 300 ms because a request may have opened in the
    // meantime.
    m_timers.singleShot(300ms, this, [this] {
        if (!m_isAwaitingScreenRecordingResponse)
            recheckScreenRecording();
    });
}

// MARK: monitoring

void PermissionsManager::startMonitoring(RevokedCallback onRevoked)
{
    if (m_monitoringTimer)
        return;
    // Baseline: only a permission that was allowed here can later be reported lost. Screen
    // recording counts as allowed through either check.
    m_monitorScreenAllowed = m_backend->screenCapturePreflight() || m_backend->canSeeOtherWindows();
    m_monitorMicrophoneAllowed = m_backend->microphoneAuthorization(PermissionBackend::MicrophoneCheck::onDemand)
                                 == PermissionBackend::MicrophoneAuthorization::authorized;
    m_onRevoked = std::move(onRevoked);
    m_monitoringTimer = m_timers.repeating(1s, [this] { monitoringTick(); });
}

void PermissionsManager::stopMonitoring()
{
    m_monitoringTimer.reset();
    m_onRevoked = {};
}

void PermissionsManager::monitoringTick()
{
    // Screen recording counts as lost only when both the preflight and the probe fail.
    const bool screenLost = m_monitorScreenAllowed && !m_backend->screenCapturePreflight()
                            && !m_backend->canSeeOtherWindows();
    // A microphone that went away (unplugged, sound server gone) is no revoked permission: the
    // capture itself fails and says so.
    const auto microphone = !screenLost && m_monitorMicrophoneAllowed
                                ? m_backend->microphoneAuthorization(PermissionBackend::MicrophoneCheck::duringRecording)
                                : PermissionBackend::MicrophoneAuthorization::authorized;
    // Of the five answers, only denied and notDetermined count as lost. When the screen is already
    // lost, the microphone is not queried, so screen recording wins.
    const bool microphoneLost = microphone != PermissionBackend::MicrophoneAuthorization::authorized
                                && microphone != PermissionBackend::MicrophoneAuthorization::unavailable
                                && microphone != PermissionBackend::MicrophoneAuthorization::notAnswering;
    if (!screenLost && !microphoneLost)
        return;
    // Stop before reporting: the callback may start a new monitor.
    RevokedCallback onRevoked = std::move(m_onRevoked);
    // stopMonitoring clears m_onRevoked, which is why the callback was moved out first.
    stopMonitoring();
    if (onRevoked)
        onRevoked(screenLost ? RevokedPermission::screenRecording : RevokedPermission::microphone);
}

// MARK: the rest

void PermissionsManager::bringAppToFront()
{
    // The task is parented to the manager.
    m_windows->activate();
    (new BringToFrontTask(*m_windows, m_timers, this))->start();
}

bool PermissionsManager::canCaptureOtherWindows() const
{
    return m_backend->canSeeOtherWindows();
}

bool PermissionsManager::screenCapturePreflight() const
{
    return m_backend->screenCapturePreflight();
}

PermissionBackend::MicrophoneAuthorization PermissionsManager::microphoneAuthorization() const
{
    return m_backend->microphoneAuthorization(PermissionBackend::MicrophoneCheck::onDemand);
}

void PermissionsManager::reportHotKeyGrab(bool grabbed)
{
    // The backend learns the grab first, so the recomputed accessibility status reflects it.
    m_backend->setHotKeyGrabbed(grabbed);
    // The grab at launch comes after the first refresh: the status follows now, so the setup
    // window sees it. Not a refresh: a grab never brings the application forward.
    setAccessibilityStatus(computeAccessibilityStatus());
}

bool PermissionsManager::hasSettingsPage(Permission permission) const
{
    return m_backend->hasSettingsPage(permission);
}

bool PermissionsManager::openSettingsPage(Permission permission)
{
    return m_backend->openSettingsPage(permission);
}

void PermissionsManager::clearRequestMarkers()
{
    // Removed rather than set to false; an absent key reads as false in every check here.
    m_defaults.remove(hasRequestedScreenRecordingKey);
    m_defaults.remove(hasRequestedMicrophoneKey);
}
