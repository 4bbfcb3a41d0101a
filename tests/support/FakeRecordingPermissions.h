#pragma once

#include "app/RecordingPermissions.h"

// The permissions manager as the application state sees it. Like the real one, a second start of
// the monitoring while it runs keeps the first callback.
struct FakeRecordingPermissions
{
    int startCalls = 0;
    int stopCalls = 0;
    bool monitoring = false;
    std::function<void(RecordingFailureReason)> onRevoked;
    bool screenCaptureAllowed = true;
    bool microphoneDenied = false;

    RecordingPermissions permissions()
    {
        RecordingPermissions p;
        p.startMonitoring = [this](std::function<void(RecordingFailureReason)> callback) {
            ++startCalls;
            if (monitoring)
                return;
            monitoring = true;
            onRevoked = std::move(callback);
        };
        p.stopMonitoring = [this] {
            ++stopCalls;
            monitoring = false;
            onRevoked = nullptr;
        };
        p.queries.isScreenCaptureAllowed = [this] { return screenCaptureAllowed; };
        p.queries.isMicrophoneDeniedOrRestricted = [this] { return microphoneDenied; };
        return p;
    }

    // What the once-a-second check does when it sees a permission gone.
    void revoke(RecordingFailureReason reason)
    {
        if (!monitoring || !onRevoked)
            return;
        auto callback = onRevoked;
        callback(reason);
    }
};
