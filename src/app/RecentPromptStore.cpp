#include "app/RecentPromptStore.h"

#include "app/RecentPromptFile.h"
#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/PrivateFileAccess.h"
#include "common/Text.h"
#include "common/UnreadableFile.h"
#include "common/UserDefaults.h"
#include "pipeline/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <utility>

#include <cerrno>

namespace {
const QString fileName = QStringLiteral("recent_prompts.json");

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

RecentPromptStore::RecentPromptStore(std::optional<QString> filePath, QObject *parent, qint64 longestAnswerBytes)
    : RecentPromptStore(std::move(filePath), nullptr, parent, longestAnswerBytes)
{
}

RecentPromptStore::RecentPromptStore(std::optional<QString> filePath, UserDefaults &defaults, QObject *parent,
                                     qint64 longestAnswerBytes)
    : RecentPromptStore(std::move(filePath), &defaults, parent, longestAnswerBytes)
{
}

RecentPromptStore::RecentPromptStore(std::optional<QString> filePath, UserDefaults *defaults, QObject *parent,
                                     qint64 longestAnswerBytes)
    : QObject(parent)
    , m_filePath(filePath ? *filePath : defaultFilePath())
    , m_largestFile(RecentPromptFile::largestSize(maximumCount, longestAnswerBytes))
    , m_defaults(defaults)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    // A clear an earlier run could not write: the file has not been written since.
    m_clearPending = m_defaults && m_defaults->boolValue(pendingClearKey).value_or(false);
    load();
}

QString RecentPromptStore::defaultFilePath()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString problem;
    if (dataHome.isEmpty())
        problem = QStringLiteral("no data folder is known for this user");
    else if (!QDir().mkpath(dataHome))
        problem = QStringLiteral("could not create %1").arg(dataHome);
    if (problem.isEmpty())
        return dataHome + QStringLiteral("/Lumko/") + fileName;

    Log::history().error("applicationSupport unreachable: %1", Log::priv(problem));
    const auto temporary = TemporaryFiles::directory();
    if (!temporary) {
        Log::history().error("applicationSupport unreachable: %1", Log::priv(temporary.error().description()));
        return dataHome + QStringLiteral("/Lumko/") + fileName; // saving then fails and says so
    }
    return *temporary + QLatin1Char('/') + fileName;
}

void RecentPromptStore::setPrompts(const QList<RecentPrompt> &prompts)
{
    if (prompts == m_prompts)
        return;
    m_prompts = prompts;
    emit promptsChanged();
}

void RecentPromptStore::add(const QString &promptText)
{
    const QString prompt = Text::trimmingWhitespaceAndNewlines(promptText);
    if (prompt.isEmpty())
        return;
    const RecentPrompt entry{QUuid::createUuid(), RecentPrompt::deriveTitle(prompt), prompt, m_now()};

    if (!m_prompts.isEmpty() && m_prompts.first().prompt == prompt) {
        m_prompts.first().timestamp = entry.timestamp;
        emit promptsChanged();
        save();
        return;
    }
    m_prompts.prepend(entry);
    if (m_prompts.size() > maximumCount)
        m_prompts.resize(maximumCount);
    emit promptsChanged();
    save();
}

void RecentPromptStore::remove(const QUuid &id)
{
    m_prompts.removeIf([&id](const RecentPrompt &entry) { return entry.id == id; });
    emit promptsChanged();
    save();
}

void RecentPromptStore::clear()
{
    // Until the file is written, whatever it holds was cleared: the prompts of a file not read yet
    // are saved prompts too, and they go at the first read that works rather than join the list.
    m_clearPending = true;
    m_prompts.clear();
    emit promptsChanged();
    save();
    keepPendingClear();
}

void RecentPromptStore::sync()
{
    if (m_saveError)
        save();
}

void RecentPromptStore::retryRead()
{
    findKeptAside();
    if (!m_fileUnread)
        return;
    readUnreadFileAgain();
    // Read at last, the file may be written again too: what the failed saves left out (a clear
    // above all) goes to it now rather than with the next change.
    if (!m_fileUnread && (m_saveError || m_clearPending))
        save();
}

void RecentPromptStore::load()
{
    findKeptAside();
    auto read = readFile();
    if (!read) {
        m_fileUnread = true;
        setLoadError(read.error());
        setPrompts({});
        return;
    }
    if (m_clearPending) {
        // Cleared in an earlier run that could not write the file: it is emptied now.
        Log::history().notice("history read at start: %1 saved prompts dropped, cleared before they could be read",
                              Log::pub(qint64(read.value().size())));
        save();
        return;
    }
    setPrompts(read.value());
}

Result<QList<RecentPrompt>, QString> RecentPromptStore::readFile() const
{
    const auto opened = PrivateFileAccess::openForReading(m_filePath);
    if (!opened) {
        Log::history().error("load refused: %1", Log::priv(opened.error().description()));
        return fail(PrivateFileAccess::reason(opened.error()));
    }
    if (!opened.value())
        return QList<RecentPrompt>();
    const FileDescriptor &file = *opened.value();
    QString problem;
    const auto size = file.size();
    if (!size) {
        problem = PrivateFileAccess::reason(size.error());
    } else if (size.value() > m_largestFile) {
        problem = QStringLiteral("%1 bytes, more than the %2 of the largest history").arg(size.value()).arg(m_largestFile);
    } else if (const auto bytes = file.read(m_largestFile + 1); !bytes) {
        problem = PrivateFileAccess::reason(bytes.error());
    } else if (bytes.value().size() > m_largestFile) {
        // Never more than the limit, whatever the size said: the file may have grown.
        problem = QStringLiteral("more than the %1 bytes of the largest history").arg(m_largestFile);
    } else if (auto decoded = RecentPromptFile::decode(bytes.value(), maximumCount)) {
        return decoded.value();
    } else {
        problem = decoded.error().detail();
    }
    Log::history().error("load failed: %1", Log::priv(problem));
    return fail(problem);
}

// The file was not read when the store was made, so the list holds only what this run added:
// the file is read again, and what it holds joins the list, older than anything of this run.
void RecentPromptStore::readUnreadFileAgain()
{
    auto read = readFile();
    if (!read) {
        setLoadError(read.error());
        return;
    }
    m_fileUnread = false;
    setLoadError(std::nullopt);
    const QList<RecentPrompt> &saved = read.value();
    if (m_clearPending) {
        // Not written since the clear, the file holds only what the user cleared, whatever the
        // times its entries carry (a clock set wrong stamps them ahead).
        Log::history().notice("history read on a later try: %1 saved prompts dropped, cleared before they could be read",
                              Log::pub(qint64(saved.size())));
        return;
    }
    if (saved.isEmpty())
        return;
    QList<RecentPrompt> joined = m_prompts;
    for (const RecentPrompt &entry : saved) {
        if (std::none_of(joined.cbegin(), joined.cend(), [&](const RecentPrompt &kept) { return kept.id == entry.id; }))
            joined.append(entry);
    }
    if (joined.size() > maximumCount)
        joined.resize(maximumCount);
    Log::history().notice("history read on a later try: %1 saved prompts joined", Log::pub(qint64(saved.size())));
    setPrompts(joined);
}

// An unreadable history may still hold entries the user wants back (one bad entry makes the whole
// file unreadable), so it is kept next to the new file instead of being replaced by it.
Result<void, Error> RecentPromptStore::moveUnreadableFileAside()
{
    if (QFileInfo::exists(m_filePath)) {
        const auto kept = UnreadableFile::keepAside(m_filePath, QDateTime::currentDateTimeUtc());
        if (!kept)
            return fail(kept.error());
        Log::history().notice("unreadable history kept as %1", Log::pub(QFileInfo(kept.value()).fileName()));
        if (m_keptAs != kept.value()) {
            m_keptAs = kept.value();
            emit keptAsChanged();
        }
    }
    m_fileUnread = false;
    setLoadError(std::nullopt);
    return {};
}

// After a clear, a file that still cannot be read holds nothing but cleared prompts: it goes
// instead of being kept aside.
Result<void, Error> RecentPromptStore::deleteClearedUnreadableFile()
{
    QFile file(m_filePath);
    if (file.exists()) {
        if (!file.remove())
            return fail(Error::posix(EIO, QStringLiteral("could not delete %1: %2").arg(m_filePath, file.errorString())));
        Log::history().notice("unreadable history deleted: cleared before it could be read");
    }
    m_fileUnread = false;
    setLoadError(std::nullopt);
    return {};
}

// The file holds the list now, so nothing read from it has to be dropped any more; the copies
// kept aside of files that could not be read held cleared prompts too.
void RecentPromptStore::finishClear()
{
    m_clearPending = false;
    if (const auto removed = UnreadableFile::removeKeptAside(m_filePath); !removed)
        Log::history().error("cleared history: a copy kept aside could not be deleted: %1", Log::priv(removed.error().description()));
    else if (removed.value() > 0)
        Log::history().notice("cleared history: %1 copies kept aside deleted", Log::pub(qint64(removed.value())));
    findKeptAside(); // none, unless one could not be deleted
    if (m_defaults && m_defaults->contains(pendingClearKey))
        m_defaults->remove(pendingClearKey);
}

// A clear the file could not take is kept for a later run, whose first read of the file applies it.
void RecentPromptStore::keepPendingClear()
{
    if (!m_clearPending || !m_defaults || m_defaults->boolValue(pendingClearKey).value_or(false))
        return;
    Log::history().notice("history clear kept until the file can be written");
    m_defaults->setValue(pendingClearKey, true);
}

void RecentPromptStore::save()
{
    // Never written over unread: a file that could not be read before is read now, first of all
    // (the write check below would create an empty file where there is none).
    if (m_fileUnread)
        readUnreadFileAgain();
    const auto failed = [this](const QString &reason) {
        Log::history().error("save failed: %1", Log::priv(reason));
        setSaveError(reason);
    };
    if (const auto access = PrivateFileAccess::checkForWriting(m_filePath); !access)
        return failed(PrivateFileAccess::reason(access.error()));
    if (m_fileUnread) {
        if (m_clearPending) {
            if (const auto deleted = deleteClearedUnreadableFile(); !deleted)
                return failed(QStringLiteral("the unreadable %1 could not be deleted (%2)")
                                  .arg(m_filePath, PrivateFileAccess::reason(deleted.error())));
        } else if (const auto moved = moveUnreadableFileAside(); !moved) {
            return failed(QStringLiteral("the unreadable %1 could not be moved aside (%2)")
                              .arg(m_filePath, PrivateFileAccess::reason(moved.error())));
        }
    }
    if (auto written = AtomicFile::write(m_filePath, RecentPromptFile::encode(m_prompts), privateFile); !written)
        return failed(PrivateFileAccess::reason(written.error()));
    setSaveError(std::nullopt);
    if (m_clearPending)
        finishClear();
}

void RecentPromptStore::findKeptAside()
{
    std::optional<QString> found = UnreadableFile::newestKeptAside(m_filePath);
    if (found == m_keptAs)
        return;
    m_keptAs = std::move(found);
    emit keptAsChanged();
}

void RecentPromptStore::setSaveError(std::optional<QString> error)
{
    if (m_saveError == error)
        return;
    m_saveError = std::move(error);
    emit saveErrorChanged();
}

void RecentPromptStore::setLoadError(std::optional<QString> error)
{
    if (m_loadError == error)
        return;
    m_loadError = std::move(error);
    emit loadErrorChanged();
}
