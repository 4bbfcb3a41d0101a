#pragma once

#include <QObject>

class LoginItemService;

// Whether Lumko starts at login, as the system reports it: the flag mirrors the system's record
// after every change and every refresh, never the user's wish. Main thread only; the service must
// outlive the controller.
class LaunchAtLoginController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)

public:
    // The flag starts from the system's answer.
    explicit LaunchAtLoginController(LoginItemService &service, QObject *parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }

    // Registers (true) or unregisters (false); a failure is logged, never shown. Either way the
    // flag is then read back from the system.
    void setEnabled(bool wanted);
    // Reads the system's answer again (the settings row does this each time it is shown).
    void refresh();

signals:
    void isEnabledChanged();

private:
    void assignIsEnabled(bool enabled);

    LoginItemService &m_service;
    bool m_isEnabled = false;
};
