#pragma once

#include "settings/ConfirmationRequest.h"
#include "settings/SettingsSection.h"

class SettingsButton;
class SettingsRow;
class SettingsSwitch;
struct SettingsServices;

// "App Behavior": launch at login, anonymous crash reports, running the setup again, and putting
// the preferences back to their defaults after a confirmation.
class AppBehaviorSection : public SettingsSection
{
    Q_OBJECT
public:
    explicit AppBehaviorSection(const SettingsServices &services, QWidget *parent = nullptr);

    // The crash-report row's description in a build that sends none.
    static inline const QString noCrashReportsText = QStringLiteral("This build of Lumko sends no crash reports.");

    static ConfirmationRequest resetRequest();

    SettingsSwitch *launchAtLoginSwitch() const { return m_launchAtLogin; }
    SettingsSwitch *crashReportsSwitch() const { return m_crashReports; }
    SettingsRow *crashReportsRow() const { return m_crashReportsRow; }
    SettingsButton *rerunButton() const { return m_rerun; }
    SettingsButton *resetButton() const { return m_reset; }

    // Starts the setup flow again from its first step and brings the setup window up.
    void rerun();
    // Asks, then resets the microphone and output mode when confirmed.
    void confirmReset();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showCrashReportChoice();

    const SettingsServices &m_services;
    SettingsSwitch *m_launchAtLogin;
    SettingsSwitch *m_crashReports;
    SettingsRow *m_crashReportsRow;
    SettingsButton *m_rerun;
    SettingsButton *m_reset;
};
