#pragma once

#include "app/RecentPrompt.h"
#include "common/Error.h"
#include "common/Result.h"
#include "pipeline/OpenAIClient.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class UserDefaults;

// The local history of generated prompts: newest first, at most 50 after every add, mirrored to
// one JSON file (see RecentPromptFile). The file is read at creation and rewritten whole,
// atomically, after every add, remove and clear; a write makes it private to the user (file 0600,
// folder 0700), a read changes no mode, and a history file or folder that is a symbolic link or
// another user's is neither read nor written (see PrivateFileAccess). File failures are logged on
// the "history" logger; a failed read is said by loadError() and a failed save by saveError(): the
// list in memory stays usable whatever happens to the file.
//
// A file that was not read is never written over. When the read at creation fails, the first save
// reads the file again: what it holds then joins the list, after the prompts of this run; a file
// that still cannot be read is moved aside as "<file>.unreadable-<UTC time>" before the new one
// is written, and one that is still refused is not written at all; keptAs() names the copy kept
// aside, also in later runs, until a clear. Reading keeps the 50 newest entries, an empty file (or
// one of white space only) is an empty history, and a file larger than any this store writes (50
// entries of the longest prompt an answer can hold) is unreadable without being read.
//
// A clear holds until the file has been written: only this store writes the file, and never over
// one it could not read, so until then the file holds nothing but what the user cleared. Read
// meanwhile, all of it is dropped, whatever times its entries carry; still unreadable at the next
// save, it is deleted rather than kept aside. Once the file is written, the copies kept aside go
// too. Given user defaults, a clear still pending is kept there ("history.pendingClear") across a
// quit, for the first read that works in a later run. Main thread only.
class RecentPromptStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QList<RecentPrompt> prompts READ prompts WRITE setPrompts NOTIFY promptsChanged)

public:
    static constexpr qsizetype maximumCount = 50;
    static inline const QString pendingClearKey = QStringLiteral("history.pendingClear");

    // No path: defaultFilePath(). Loads the file before returning. `longestAnswerBytes` is the cap
    // on the answers that prompts come from, which bounds the size of a file this store writes.
    // A clear the file could not take yet lasts as long as the store.
    explicit RecentPromptStore(std::optional<QString> filePath = std::nullopt, QObject *parent = nullptr,
                               qint64 longestAnswerBytes = OpenAIClient::defaultMaxAnswerBytes);
    // The same, with a clear the file could not take yet kept in `defaults` (which must outlive
    // the store) across a quit; one kept there by an earlier run is applied when the file is read.
    RecentPromptStore(std::optional<QString> filePath, UserDefaults &defaults, QObject *parent = nullptr,
                      qint64 longestAnswerBytes = OpenAIClient::defaultMaxAnswerBytes);

    // "$XDG_DATA_HOME/Lumko/recent_prompts.json"; when that data folder cannot be had, logs
    // "applicationSupport unreachable" and gives "recent_prompts.json" in the temporary folder.
    static QString defaultFilePath();

    const QString &filePath() const { return m_filePath; }

    const QList<RecentPrompt> &prompts() const { return m_prompts; }
    // Notifies only when the list differs; never writes the file.
    void setPrompts(const QList<RecentPrompt> &prompts);

    // Adds a generated prompt (trimmed; empty after trimming: nothing happens). The same prompt as
    // the newest entry only refreshes that entry's timestamp. Then saves.
    void add(const QString &promptText);
    // Removes every entry with this id, notifies (also when none matched) and saves.
    void remove(const QUuid &id);
    // Empties the list, notifies (also when already empty) and saves: every saved prompt goes,
    // those of a file not read yet and the copies kept aside included (see above).
    void clear();
    // Saves again when the last save failed (the list in memory has changes the file lacks).
    void sync();
    // Reads a file that could not be read once more, as the next save would (the user may have
    // mended the cause since): what it holds joins the list (none of it after a clear), or
    // loadError() says why not still. Read, it is saved at once when the last save failed or a
    // clear waits for it. Nothing when the file was read. For a view about to show the history.
    void retryRead();
    // Whether a clear waits for the file: until it is written, nothing read from it is kept.
    bool clearPending() const { return m_clearPending; }

    // Why the last save of the file failed; none after a save that worked. The list in memory is
    // what the user sees either way, so the settings window shows this next to it.
    const std::optional<QString> &saveError() const { return m_saveError; }
    // Why the history file could not be read, with the system's reason ("Permission denied");
    // none once it was read (or kept aside), and when there was nothing to read. While this is
    // said, an empty list does not mean there are no saved prompts.
    const std::optional<QString> &loadError() const { return m_loadError; }
    // Where the newest history that could not be read was kept aside beside the file, while one
    // is there: the prompts listed lack what it holds. Found again at creation and by retryRead()
    // (the user may have moved it); none once a clear has deleted the copies.
    const std::optional<QString> &keptAs() const { return m_keptAs; }

    void setClockForTesting(std::function<QDateTime()> now) { m_now = std::move(now); }

signals:
    void promptsChanged();
    void saveErrorChanged();
    void loadErrorChanged();
    void keptAsChanged();

private:
    RecentPromptStore(std::optional<QString> filePath, UserDefaults *defaults, QObject *parent, qint64 longestAnswerBytes);

    void load();
    // The entries in the file (none when there is no file), or why it can't be read; logged.
    Result<QList<RecentPrompt>, QString> readFile() const;
    void readUnreadFileAgain();
    void save();
    Result<void, Error> moveUnreadableFileAside();
    Result<void, Error> deleteClearedUnreadableFile();
    void finishClear();
    void keepPendingClear();
    void setSaveError(std::optional<QString> error);
    void setLoadError(std::optional<QString> error);
    void findKeptAside();

    QString m_filePath;
    qint64 m_largestFile;
    QList<RecentPrompt> m_prompts;
    UserDefaults *m_defaults;
    bool m_fileUnread = false;   // the file's entries are not in the list: refused or unreadable
    bool m_clearPending = false; // cleared since the file was last written
    std::function<QDateTime()> m_now;
    std::optional<QString> m_saveError;
    std::optional<QString> m_loadError;
    std::optional<QString> m_keptAs;
};
