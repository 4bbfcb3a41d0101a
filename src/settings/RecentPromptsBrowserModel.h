#pragma once

#include "app/RecentPrompt.h"

#include <QList>
#include <QObject>
#include <QUuid>

#include <chrono>

#include <functional>
#include <optional>

class RecentPromptStore;
class TimerSource;

// The Recent Prompts browser: which entry is selected, and which one shows its "Copied" tick.
// The selection follows clicks, deletions (the next older entry, else the next newer one) and
// changes of the history (an entry that is gone gives way to the newest). Main thread only; the
// store and the timers must outlive the model.
class RecentPromptsBrowserModel : public QObject
{
    Q_OBJECT
public:
    using CopyText = std::function<void(const QString &)>;
    static constexpr std::chrono::milliseconds copiedTickDuration{1400};

    // Selects the newest entry.
    RecentPromptsBrowserModel(RecentPromptStore &store, TimerSource &timers, CopyText copyText, QObject *parent = nullptr);

    const QList<RecentPrompt> &prompts() const;
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    void setSelectedID(std::optional<QUuid> id);
    std::optional<RecentPrompt> selectedEntry() const;
    std::optional<QUuid> didCopyTickID() const { return m_didCopyTickID; }

    void ensureSelection();
    // Puts the prompt on the clipboard as plain text and shows the tick for 1.4 s.
    void copy(const RecentPrompt &entry);
    // Deletes without asking and selects the neighbour.
    void remove(const RecentPrompt &entry);

    static std::optional<QUuid> selectionAfterDeleting(const QList<RecentPrompt> &prompts, const QUuid &id);

signals:
    void selectedIDChanged();
    void didCopyTickIDChanged();
    void promptsChanged();

private:
    void setDidCopyTickID(std::optional<QUuid> id);

    RecentPromptStore &m_store;
    TimerSource &m_timers;
    CopyText m_copyText;
    QList<RecentPrompt> m_seen;
    std::optional<QUuid> m_selectedID;
    std::optional<QUuid> m_didCopyTickID;
};
