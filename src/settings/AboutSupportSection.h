#pragma once

#include <QWidget>

#include <chrono>

class SettingsButton;
class SettingsNavigationRow;
class SettingsRow;
class SettingsSection;
struct SettingsServices;

// "About & Support": the version, the update check, the diagnostics report to the clipboard, a
// feedback mail, and the footer with the product's links and the year.
class AboutSupportSection : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds copiedDuration{1400};
    // The update row's description in a build that names no update feed.
    static inline const QString noUpdateChecksText = QStringLiteral("This build of Lumko doesn't check for updates.");

    explicit AboutSupportSection(const SettingsServices &services, QWidget *parent = nullptr);

    // The plain-text report of the current state (never the API key).
    static QString diagnosticReport(const SettingsServices &services);

    SettingsSection *section() const { return m_section; }
    SettingsButton *updateButton() const { return m_update; }
    SettingsRow *updateRow() const { return m_updateRow; }
    SettingsButton *copyButton() const { return m_copy; }
    SettingsNavigationRow *feedbackRow() const { return m_feedback; }

    void copyDiagnostics();

private:
    void showUpdateState();

    const SettingsServices &m_services;
    SettingsSection *m_section;
    SettingsButton *m_update;
    SettingsRow *m_updateRow;
    SettingsButton *m_copy;
    SettingsNavigationRow *m_feedback;
    bool m_checking = false;
};
