/*
 * Returns a copy of the services in which each empty confirm, openUrl, copyText, timers and
 * hotKeyText is filled with the desktop's own. Fields already set are kept, and the other fields
 * pass through unchanged.
 */
#include "settings/SettingsServices.h"

#include "common/TimerSource.h"
#include "settings/ConfirmationDialog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

SettingsServices withDesktopDefaults(SettingsServices services)
{
    if (!services.confirm)
        services.confirm = &ConfirmationDialog::ask;
    if (!services.openUrl)
        services.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    if (!services.copyText)
        services.copyText = [](const QString &text) { QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard); };
    if (!services.timers)
        services.timers = &TimerSource::system();
    if (!services.hotKeyText)
        services.hotKeyText = [] { return std::optional<QString>(); };
    return services;
}
