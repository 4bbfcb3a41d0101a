#pragma once

#include "app/PermissionStatus.h"
#include "platform/AppWindows.h"
#include "platform/PermissionBackend.h"

#include <QObject>

#include <functional>
#include <memory>

class TimerHandle;
class TimerSource;
class UserDefaults;

// Which permission the recording-time monitor saw taken away. The application state turns
// screenRecording into RecordingFailureReason::screenRecordingRevoked and microphone into
// RecordingFailureReason::microphoneRevoked.
enum class RevokedPermission { screenRecording, microphone };

// The single observable source of the screen-recording, microphone and accessibility statuses.
// Derives them from the backend's answers and two stored request markers, drives the requests
// of the setup window, polls once a second while the setup window waits on a permission (and
// re-checks when the application is activated again), brings the application to the front when
// a permission was just granted, and during a recording checks once a second for a permission
// that was taken away. Main thread only; timers come from the given TimerSource.
class PermissionsManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PermissionStatus screenRecordingStatus READ screenRecordingStatus NOTIFY screenRecordingStatusChanged)
    Q_PROPERTY(PermissionStatus microphoneStatus READ microphoneStatus NOTIFY microphoneStatusChanged)
    Q_PROPERTY(PermissionStatus accessibilityStatus READ accessibilityStatus NOTIFY accessibilityStatusChanged)
    Q_PROPERTY(bool hasPerformedInitialRefresh READ hasPerformedInitialRefresh NOTIFY hasPerformedInitialRefreshChanged)

public:
    using Permission = PermissionBackend::Permission;
    using RevokedCallback = std::function<void(RevokedPermission)>;

    // Boolean user defaults, set to true once and never cleared.
    static inline const QString hasRequestedScreenRecordingKey = QStringLiteral("qm.permissions.hasRequestedScreenRecording");
    static inline const QString hasRequestedMicrophoneKey = QStringLiteral("qm.permissions.hasRequestedMicrophone");

    // Runs the first refresh (which never brings the application forward).
    PermissionsManager(UserDefaults &defaults, std::unique_ptr<PermissionBackend> backend,
                       std::unique_ptr<AppWindows> windows, TimerSource &timers, QObject *parent = nullptr);
    ~PermissionsManager() override;

    PermissionStatus screenRecordingStatus() const { return m_screenRecordingStatus; }
    PermissionStatus microphoneStatus() const { return m_microphoneStatus; }
    PermissionStatus accessibilityStatus() const { return m_accessibilityStatus; }
    bool hasPerformedInitialRefresh() const { return m_hasPerformedInitialRefresh; }

    // Forgets that the application asked for screen recording and the microphone (running the
    // setup again); the statuses follow at the next refresh.
    void clearRequestMarkers();

    // Recomputes the three statuses; brings the application to the front when one of them just
    // turned granted (never on the first refresh). A check on demand: it may wait on the system for
    // its short limit (the polls of the setup window and of a recording never wait on a system
    // known to be stuck).
    void refresh();

    // The setup window's screen-recording request. Ends when the application is activated again
    // or after 2 seconds, whichever comes first; the status is then granted or denied.
    void requestScreenRecording();
    // The setup window's "Check again" for screen recording.
    void recheckScreenRecording();
    // Marks the microphone as requested, asks the backend, refreshes, then calls `done` (if the
    // manager still exists).
    void requestMicrophone(std::function<void()> done = {});

    // Polling session: a refresh every second plus a re-check 0.3 s after each activation of
    // the application but the first.
    void startPolling();
    void stopPolling();
    // denied, unavailable and notAnswering start polling (if it is off); any other status stops it.
    void updatePolling(PermissionStatus status);
    bool isPolling() const { return m_pollTimer != nullptr; }

    // Recording-time check, once a second: reports the first permission that was allowed at the
    // start and no longer is (screen recording wins), then stops. A microphone that is merely
    // gone is no lost permission. A second start while running keeps the first timer and callback.
    void startMonitoring(RevokedCallback onRevoked);
    void stopMonitoring();
    bool isMonitoring() const { return m_monitoringTimer != nullptr; }

    // Activates the application and floats its visible titled windows to the front for a moment,
    // making them key, then restores their levels.
    void bringAppToFront();

    // The screen probe: the names of other processes' on-screen windows are visible.
    bool canCaptureOtherWindows() const;
    // The preflight: the screen can be captured now.
    bool screenCapturePreflight() const;
    // The microphone's authorisation as the system answers it now (not the last refreshed status).
    PermissionBackend::MicrophoneAuthorization microphoneAuthorization() const;

    // The global shortcut's key grab result, which is what accessibility means on X11. The
    // accessibility status follows at once (with its change signal); the other statuses are not
    // read again, and the application is never brought forward for it.
    void reportHotKeyGrab(bool grabbed);

    // The desktop's own settings page for a permission ("Open Settings"); hide the control when
    // there is none. openSettingsPage is false when none fits or it could not be started.
    bool hasSettingsPage(Permission permission) const;
    bool openSettingsPage(Permission permission);

signals:
    void screenRecordingStatusChanged();
    void microphoneStatusChanged();
    void accessibilityStatusChanged();
    void hasPerformedInitialRefreshChanged();

private:
    PermissionStatus computeScreenRecordingStatus() const;
    PermissionStatus computeMicrophoneStatus(PermissionBackend::MicrophoneCheck check) const;
    PermissionStatus computeAccessibilityStatus() const;
    void setScreenRecordingStatus(PermissionStatus status);
    void setMicrophoneStatus(PermissionStatus status);
    void setAccessibilityStatus(PermissionStatus status);
    void refresh(PermissionBackend::MicrophoneCheck check);

    void observeScreenRecordingResponse();
    void screenRecordingRequestWatchdog();
    void finalizeScreenRecordingRequest();
    void handleActivationWhilePolling();
    void monitoringTick();

    UserDefaults &m_defaults;
    std::unique_ptr<PermissionBackend> m_backend;
    std::unique_ptr<AppWindows> m_windows;
    TimerSource &m_timers;

    PermissionStatus m_screenRecordingStatus = PermissionStatus::notDetermined;
    PermissionStatus m_microphoneStatus = PermissionStatus::notDetermined;
    PermissionStatus m_accessibilityStatus = PermissionStatus::notDetermined;
    std::unique_ptr<TimerHandle> m_pollTimer;
    std::unique_ptr<TimerHandle> m_monitoringTimer;
    QMetaObject::Connection m_pollingFocusObserver;
    bool m_hasSeenFirstFocusReturnInPollingSession = false;
    bool m_isAwaitingScreenRecordingResponse = false;
    QMetaObject::Connection m_screenRecordingResponseObserver;
    bool m_screenRecordingGrantedViaShareable = false;
    bool m_hasPerformedInitialRefresh = false;

    RevokedCallback m_onRevoked;
    bool m_monitorScreenAllowed = false;
    bool m_monitorMicrophoneAllowed = false;
};
