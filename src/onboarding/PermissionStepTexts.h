#pragma once

#include "platform/PermissionBackend.h"

#include <QString>

// The texts of one permission step: its request, granted, denied, unavailable and not-answering screens.
struct PermissionStepTexts
{
    QString requestTitle;
    QString requestBody;
    QString grantedTitle;
    QString deniedTitle;
    QString deniedDescription;
    QString breadcrumbLabel;
    // There is nothing to allow: no device at all (only the microphone can be missing).
    QString unavailableTitle;
    QString unavailableDescription;
    // Nothing to allow either: what would tell is there but does not answer (the microphone's
    // sound server only).
    QString notAnsweringTitle;
    QString notAnsweringDescription;

    // `hotKey` is the shortcut as the desktop writes it ("Super+Shift+R").
    static PermissionStepTexts forPermission(PermissionBackend::Permission permission, const QString &hotKey);
};
