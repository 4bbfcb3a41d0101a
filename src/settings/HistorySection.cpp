#include "settings/HistorySection.h"

#include "app/RecentPromptStore.h"
#include "settings/SaveProblemLabel.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsNavigationRow.h"
#include "settings/SettingsRow.h"
#include "settings/SettingsServices.h"

#include <QLabel>

HistorySection::HistorySection(const SettingsServices &services, std::function<void()> onOpenRecentPrompts, QWidget *parent)
    : SettingsSection(QStringLiteral("History"), parent), m_services(services)
{
    m_recentPromptsRow = new SettingsNavigationRow(QStringLiteral("Recent Prompts"), QStringLiteral("Browse and re-copy your last prompts."));
    m_recentPromptsRow->setObjectName(QStringLiteral("recentPromptsRow"));
    connect(m_recentPromptsRow, &QAbstractButton::clicked, this, [open = std::move(onOpenRecentPrompts)] {
        if (open)
            open();
    });
    addRow(m_recentPromptsRow);
    addDivider();
    m_clear = new SettingsButton(SettingsButton::Style::destructive, QStringLiteral("Clear History..."));
    m_clear->setObjectName(QStringLiteral("clearHistoryButton"));
    addRow(new SettingsRow(QStringLiteral("Clear History"),
                           QStringLiteral("Permanently deletes every saved prompt. You'll be asked to confirm first."), 14, m_clear));
    m_saveProblem = SaveProblemLabel::make(*services.recentPrompts, this);
    addRow(m_saveProblem);

    RecentPromptStore *store = services.recentPrompts;
    // A history not read, or one kept aside, may hold prompts however empty the list is: they can
    // be cleared unseen.
    auto enable = [this, store] { m_clear->setEnabled(!store->prompts().isEmpty() || store->loadError() || store->keptAs()); };
    enable();
    connect(store, &RecentPromptStore::promptsChanged, this, enable);
    connect(store, &RecentPromptStore::loadErrorChanged, this, enable);
    connect(store, &RecentPromptStore::keptAsChanged, this, enable);
    connect(m_clear, &QAbstractButton::clicked, this, &HistorySection::confirmClear);
}

ConfirmationRequest HistorySection::clearRequest()
{
    return {QStringLiteral("Clear all saved prompts?"),
            QStringLiteral("This removes every prompt from your history. The change can't be undone."), QStringLiteral("Clear History")};
}

void HistorySection::confirmClear()
{
    // Asked over this page: should the page go while the question waits (Recent Prompts opened
    // from the tray panel), the question goes with it, unanswered.
    if (m_services.confirm(clearRequest(), this))
        m_services.recentPrompts->clear();
}
