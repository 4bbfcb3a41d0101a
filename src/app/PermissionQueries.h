#pragma once

#include <functional>

// The two permission answers the failure classification asks for at the moment it classifies.
// The application state fills them from the permissions manager. An empty query counts as
// "allowed" (screen) and "not denied" (microphone).
struct PermissionQueries
{
    // Whether this process may capture the screen (the system's answer, or a successful probe).
    std::function<bool()> isScreenCaptureAllowed;
    // Whether the microphone's authorisation is denied or restricted.
    std::function<bool()> isMicrophoneDeniedOrRestricted;
};
