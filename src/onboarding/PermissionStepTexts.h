#pragma once

#include "platform/PermissionBackend.h"

#include <QString>

// The texts of one permission step: its request, granted and denied screens.
struct PermissionStepTexts
{
    QString requestTitle;
    QString requestBody;
    QString grantedTitle;
    QString deniedTitle;
    QString deniedDescription;
    QString breadcrumbLabel;

    // `hotKey` is the shortcut as the desktop writes it ("Super+Shift+R").
    static PermissionStepTexts forPermission(PermissionBackend::Permission permission, const QString &hotKey);
};
