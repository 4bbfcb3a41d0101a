#pragma once

#include "app/PermissionQueries.h"
#include "app/RecordingFailureReason.h"

#include <functional>

// What the application state needs of the permissions manager, which it holds weakly: the
// recording-time monitoring and the two answers the failure classification asks for. Empty
// functions mean there is no manager (nothing is monitored; the queries count as allowed).
struct RecordingPermissions
{
    // Starts the once-a-second check; onRevoked receives screenRecordingRevoked or
    // microphoneRevoked.
    std::function<void(std::function<void(RecordingFailureReason)> onRevoked)> startMonitoring;
    std::function<void()> stopMonitoring;
    PermissionQueries queries;
};
