#pragma once

#include <QString>

// What the application knows about one privacy permission. unavailable is no answer at all: there
// is nothing to allow or refuse (the microphone only: no sound server, or one without any input).
// notAnswering is no answer either: the service that would give it is there but does not answer
// (the microphone only: a sound server that is stopped, hung or far too slow).
enum class PermissionStatus { notDetermined, granted, denied, unavailable, notAnswering };

// The case name, as log lines and the diagnostics report print it.
inline QString permissionStatusName(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::notDetermined:
        return QStringLiteral("notDetermined");
    case PermissionStatus::granted:
        return QStringLiteral("granted");
    case PermissionStatus::denied:
        return QStringLiteral("denied");
    case PermissionStatus::unavailable:
        return QStringLiteral("unavailable");
    case PermissionStatus::notAnswering:
        return QStringLiteral("notAnswering");
    }
    return {};
}
