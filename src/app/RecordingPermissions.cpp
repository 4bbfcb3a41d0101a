/*
 * Adapts a PermissionsManager to the RecordingPermissions function bundle. Every closure captures
 * only a QPointer, so once the manager is deleted they turn into no-ops: monitoring does nothing,
 * screen capture counts as allowed and the microphone as not denied.
 */
#include "app/RecordingPermissions.h"

#include "app/PermissionsManager.h"

#include <QPointer>

RecordingPermissions RecordingPermissions::from(PermissionsManager *manager)
{
    // A QPointer becomes null when its QObject is destroyed, which is what each closure tests
    // before touching the manager.
    const QPointer<PermissionsManager> weak(manager);
    RecordingPermissions permissions;
    permissions.startMonitoring = [weak](std::function<void(RecordingFailureReason)> onRevoked) {
        if (!weak)
            return;
        weak->startMonitoring([onRevoked = std::move(onRevoked)](RevokedPermission permission) {
            // screenRecording maps to screenRecordingRevoked, and any other RevokedPermission maps
            // to microphoneRevoked. An empty onRevoked is skipped.
            if (onRevoked)
                onRevoked(permission == RevokedPermission::screenRecording ? RecordingFailureReason::screenRecordingRevoked
                                                                           : RecordingFailureReason::microphoneRevoked);
        });
    };
    permissions.stopMonitoring = [weak] {
        if (weak)
            weak->stopMonitoring();
    };
    permissions.queries.isScreenCaptureAllowed = [weak] {
        // Capture counts as allowed if either the preflight check or the ability to capture other
        // windows succeeds.
        return !weak || weak->screenCapturePreflight() || weak->canCaptureOtherWindows();
    };
    permissions.queries.isMicrophoneDeniedOrRestricted = [weak] {
        // Only the denied authorization yields true. Any other authorization value, or a missing
        // manager, yields false.
        return weak && weak->microphoneAuthorization() == PermissionBackend::MicrophoneAuthorization::denied;
    };
    return permissions;
}
