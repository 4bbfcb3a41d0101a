/*
 * Builds the App Behavior section's four rows (launch at login, crash reports, re-run setup,
 * reset) and wires each to a service. The launch switch always mirrors
 * LaunchAtLoginController::isEnabled, both on that controller's change signal and right after each
 * click. The crash switch mirrors CrashReporting::isEnabled gated by sendsCrashReports, and is
 * re-read at construction and on every show. Re-running setup resets onboarding and permission
 * markers before opening the setup window; resetting goes through a confirmation first.
 */
#include "settings/AppBehaviorSection.h"

#include "app/CrashReporting.h"
#include "app/LaunchAtLoginController.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "app/PreferencesStore.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsSwitch.h"

// The services are held by reference and used from the click handlers, so they must outlive the
// section.
AppBehaviorSection::AppBehaviorSection(const SettingsServices &services, QWidget *parent)
    : SettingsSection(QStringLiteral("App Behavior"), parent), m_services(services)
{
    m_launchAtLogin = new SettingsSwitch(QStringLiteral("Launch at Login"));
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLoginSwitch"));
    addRow(new SettingsRow(QStringLiteral("Launch at Login"), QStringLiteral("Start Lumko automatically when you sign in."), 14,
                           m_launchAtLogin));
    addDivider();
    m_crashReports = new SettingsSwitch(QStringLiteral("Send Anonymous Crash Reports"));
    m_crashReports->setObjectName(QStringLiteral("crashReportsSwitch"));
    // A build that sends nothing says so in place of a switch, which would claim reports go out;
    // the stored choice stays for a build that sends them.
    m_crashReportsRow = new SettingsRow(QStringLiteral("Send Anonymous Crash Reports"),
                                        services.sendsCrashReports ? QStringLiteral("Helps fix crashes without you needing to report them. "
                                                                                    "Recordings, transcripts, generated prompts, and your "
                                                                                    "API key are never sent.")
                                                                   : noCrashReportsText,
                                        14, m_crashReports);
    // In a build that sends no reports the switch is still built and kept in its row, hidden and
    // disabled, so m_crashReports is never null for showCrashReportChoice.
    m_crashReports->setVisible(services.sendsCrashReports);
    m_crashReports->setEnabled(services.sendsCrashReports);
    addRow(m_crashReportsRow);
    addDivider();
    m_rerun = new SettingsButton(SettingsButton::Style::secondary, QStringLiteral("Re-run Setup"));
    m_rerun->setObjectName(QStringLiteral("rerunSetupButton"));
    addRow(new SettingsRow(QStringLiteral("Re-run Onboarding"), QStringLiteral("Walk through setup and permission checks again."), 14,
                           m_rerun));
    addDivider();
    m_reset = new SettingsButton(SettingsButton::Style::destructive, QStringLiteral("Reset…"));
    m_reset->setObjectName(QStringLiteral("resetButton"));
    addRow(new SettingsRow(QStringLiteral("Reset to Defaults"), QStringLiteral("Restore every setting above to its original value."), 14,
                           m_reset));

    LaunchAtLoginController *launchAtLogin = services.launchAtLogin;
    // The switch shows what the controller reports, not the value the click asked for.
    auto showLaunch = [this, launchAtLogin] { m_launchAtLogin->setChecked(launchAtLogin->isEnabled()); };
    showLaunch();
    connect(launchAtLogin, &LaunchAtLoginController::isEnabledChanged, this, showLaunch);
    // The switch shows what the system holds afterwards, so a refused change springs back.
    connect(m_launchAtLogin, &QAbstractButton::clicked, this, [launchAtLogin, showLaunch](bool wanted) {
        launchAtLogin->setEnabled(wanted);
        showLaunch();
    });
    showCrashReportChoice();
    // Clicks write straight to CrashReporting; unlike the launch switch, the switch is not re-read
    // afterwards.
    connect(m_crashReports, &QAbstractButton::clicked, this, [](bool enabled) { CrashReporting::setEnabled(enabled); });
    connect(m_rerun, &QAbstractButton::clicked, this, &AppBehaviorSection::rerun);
    connect(m_reset, &QAbstractButton::clicked, this, &AppBehaviorSection::confirmReset);
}

void AppBehaviorSection::showEvent(QShowEvent *event)
{
    // A change made outside Lumko (the autostart file edited or removed) shows on every look.
    m_services.launchAtLogin->refresh();
    // The crash switch is re-read on every show with the same sendsCrashReports gate as at
    // construction.
    showCrashReportChoice();
    SettingsSection::showEvent(event);
}

void AppBehaviorSection::showCrashReportChoice()
{
    // With sendsCrashReports false and a stored choice of enabled, the switch shows unchecked, and
    // stays hidden.
    m_crashReports->setChecked(m_services.sendsCrashReports && CrashReporting::isEnabled());
}

// Static so the same request can be built and checked without a section; its confirm button reads
// "Reset".
ConfirmationRequest AppBehaviorSection::resetRequest()
{
    return {QStringLiteral("Reset settings to defaults?"),
            QStringLiteral("This restores the microphone selection and default output mode to their original values. Your API key and "
                           "prompt history aren't affected."),
            QStringLiteral("Reset")};
}

void AppBehaviorSection::rerun()
{
    // Onboarding is marked unfinished and put back at welcome before the window opens, so it
    // starts from its first step.
    m_services.onboarding->setHasCompletedOnboarding(false);
    m_services.onboarding->setCurrentStep(OnboardingStep::welcome);
    // Request markers are cleared before refresh, so the refreshed statuses are read without them.
    m_services.permissions->clearRequestMarkers();
    m_services.permissions->refresh();
    // openOnboarding may be empty; the setup state is reset either way.
    if (m_services.openOnboarding)
        m_services.openOnboarding();
}

// resetAll runs only when confirm returns true; cancelling leaves the preferences untouched.
void AppBehaviorSection::confirmReset()
{
    // Asked over this page, and gone with it (see HistorySection::confirmClear).
    if (m_services.confirm(resetRequest(), this))
        m_services.preferences->resetAll();
}
