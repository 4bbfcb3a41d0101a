/*
 * Keeps the browser's selection and its "Copied" tick in step with the store, as optional ids
 * rather than row numbers, so both survive reordering. The constructor copies the store's list
 * into m_seen. On each store signal whose list differs from that copy, it takes the new list,
 * repairs the selection and emits its own promptsChanged. Setters emit only on a real change.
 * remove moves the selection before the store drops the entry.
 */
#include "settings/RecentPromptsBrowserModel.h"

#include "app/RecentPromptStore.h"
#include "common/TimerSource.h"

#include <algorithm>

RecentPromptsBrowserModel::RecentPromptsBrowserModel(RecentPromptStore &store, TimerSource &timers, CopyText copyText,
                                                     QObject *parent)
    : QObject(parent), m_store(store), m_timers(timers), m_copyText(std::move(copyText)), m_seen(store.prompts())
{
    connect(&m_store, &RecentPromptStore::promptsChanged, this, [this] {
        // Whole lists are compared, so a store signal that leaves the prompts as they were emits
        // nothing and leaves the selection alone.
        if (m_store.prompts() == m_seen)
            return;
        m_seen = m_store.prompts();
        ensureSelection();
        emit promptsChanged();
    });
    ensureSelection();
}

const QList<RecentPrompt> &RecentPromptsBrowserModel::prompts() const { return m_store.prompts(); }

void RecentPromptsBrowserModel::setSelectedID(std::optional<QUuid> id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    emit selectedIDChanged();
}

std::optional<RecentPrompt> RecentPromptsBrowserModel::selectedEntry() const
{
    if (!m_selectedID)
        return std::nullopt;
    for (const RecentPrompt &entry : prompts()) {
        if (entry.id == *m_selectedID)
            return entry;
    }
    return std::nullopt;
}

void RecentPromptsBrowserModel::ensureSelection()
{
    if (selectedEntry())
        return;
    // The selected id is unset or no longer listed, so the selection falls back to the first
    // entry, or to none when the list is empty.
    setSelectedID(prompts().isEmpty() ? std::nullopt : std::optional<QUuid>(prompts().first().id));
}

void RecentPromptsBrowserModel::copy(const RecentPrompt &entry)
{
    if (m_copyText)
        m_copyText(entry.prompt);
    setDidCopyTickID(entry.id);
    const QUuid id = entry.id;
    // The id is captured by value. If another entry is copied within the 1.4 s, this timer finds a
    // different id and leaves that newer tick standing.
    m_timers.singleShot(copiedTickDuration, this, [this, id] {
        if (m_didCopyTickID == id)
            setDidCopyTickID(std::nullopt);
    });
}

void RecentPromptsBrowserModel::remove(const RecentPrompt &entry)
{
    const std::optional<QUuid> next = selectionAfterDeleting(prompts(), entry.id);
    setSelectedID(next); // first, so the history's change finds the selection standing
    m_store.remove(entry.id);
}

std::optional<QUuid> RecentPromptsBrowserModel::selectionAfterDeleting(const QList<RecentPrompt> &prompts, const QUuid &id)
{
    // With ids A, B, C in that order: deleting B gives C, deleting C gives B, and deleting a lone
    // entry gives none. An id not in the list gives the first entry.
    const auto it = std::find_if(prompts.begin(), prompts.end(), [&](const RecentPrompt &e) { return e.id == id; });
    if (it == prompts.end())
        return prompts.isEmpty() ? std::nullopt : std::optional<QUuid>(prompts.first().id);
    if (it + 1 != prompts.end())
        return (it + 1)->id;
    if (it == prompts.begin())
        return std::nullopt;
    return (it - 1)->id;
}

void RecentPromptsBrowserModel::setDidCopyTickID(std::optional<QUuid> id)
{
    if (id == m_didCopyTickID)
        return;
    m_didCopyTickID = id;
    emit didCopyTickIDChanged();
}
