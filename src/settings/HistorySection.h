#pragma once

#include "settings/ConfirmationRequest.h"
#include "settings/SettingsSection.h"

#include <functional>

class QLabel;
class SettingsButton;
class SettingsNavigationRow;
struct SettingsServices;

// "History": opens the Recent Prompts page, clears the history after a confirmation (offered
// while there are prompts, or saved ones that could not be read), and says so when the history
// file could not be written.
class HistorySection : public SettingsSection
{
    Q_OBJECT
public:
    HistorySection(const SettingsServices &services, std::function<void()> onOpenRecentPrompts, QWidget *parent = nullptr);

    static ConfirmationRequest clearRequest();

    SettingsNavigationRow *recentPromptsRow() const { return m_recentPromptsRow; }
    SettingsButton *clearButton() const { return m_clear; }
    QLabel *saveProblemLabel() const { return m_saveProblem; }

    // Asks, then clears when confirmed.
    void confirmClear();

private:
    const SettingsServices &m_services;
    SettingsNavigationRow *m_recentPromptsRow;
    SettingsButton *m_clear;
    QLabel *m_saveProblem;
};
