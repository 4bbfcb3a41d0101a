#pragma once

#include <QString>

// What the application knows about one privacy permission.
enum class PermissionStatus { notDetermined, granted, denied };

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
    }
    return {};
}
