/*
 * Holds a cached copy of the system's launch-at-login state and emits isEnabledChanged only when a
 * read-back differs from it; a toggle goes through the LoginItemService and then re-reads instead
 * of trusting the requested value.
 */
#include "app/LaunchAtLoginController.h"

#include "common/Log.h"
#include "platform/LoginItemService.h"

LaunchAtLoginController::LaunchAtLoginController(LoginItemService &service, QObject *parent)
    : QObject(parent), m_service(service), m_isEnabled(service.isEnabled())
{
}

void LaunchAtLoginController::setEnabled(bool wanted)
{
    const Result<void, Error> outcome = wanted ? m_service.registerApp() : m_service.unregisterApp();
    if (!outcome)
        Log::launchAtLogin().error("toggle to %1 failed: %2", Log::pub(wanted ? "on" : "off"),
                                   Log::priv(outcome.error().description()));
    // Runs after a failure too, so the flag still reports what the system holds.
    refresh();
}

void LaunchAtLoginController::refresh() { assignIsEnabled(m_service.isEnabled()); }

void LaunchAtLoginController::assignIsEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    emit isEnabledChanged();
}
