#pragma once

#include "settings/ConfirmationRequest.h"
#include "settings/SettingsSection.h"

class SettingsButton;
class SettingsSwitch;
struct SettingsServices;

// "App Behavior": launch at login, anonymous crash reports, running the setup again, and putting
// the preferences back to their defaults after a confirmation.
class AppBehaviorSection : public SettingsSection
{
    Q_OBJECT
public:
    explicit AppBehaviorSection(const SettingsServices &services, QWidget *parent = nullptr);

    static ConfirmationRequest resetRequest();

    SettingsSwitch *launchAtLoginSwitch() const { return m_launchAtLogin; }
    SettingsSwitch *crashReportsSwitch() const { return m_crashReports; }
    SettingsButton *rerunButton() const { return m_rerun; }
    SettingsButton *resetButton() const { return m_reset; }

    // Starts the setup flow again from its first step and brings the setup window up.
    void rerun();
    // Asks, then resets the microphone and output mode when confirmed.
    void confirmReset();

protected:
    void showEvent(QShowEvent *event) override;

private:
    const SettingsServices &m_services;
    SettingsSwitch *m_launchAtLogin;
    SettingsSwitch *m_crashReports;
    SettingsButton *m_rerun;
    SettingsButton *m_reset;
};
