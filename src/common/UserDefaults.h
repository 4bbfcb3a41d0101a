#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The user's settings, kept in a JSON file so that values keep their types: a stored Boolean
// reads back as a Boolean, an integer as an integer, text as text. The file is this user's only
// (0600, in a 0700 folder).
//
// A file that cannot be read (not JSON, not an object) is never written over: it is renamed
// beside itself ("settings.json.unreadable-<UTC time>"), the reason is logged as an error, and
// the settings start from their defaults. When the file or its folder cannot be made private (a
// symbolic link, another user's, no access; see PrivateFileAccess), nothing is read or written
// there: the reason is logged and the settings live in memory. Either way readProblem() says so,
// for the windows to tell the user.
//
// Every change is saved at once: the file is read again (so that edits made to it meanwhile are
// kept), the changes not yet saved are applied, and the whole file is replaced atomically. A save
// that fails is logged with the system's reason and said by saveError(); the values stay in memory
// and go with the next save. Main thread only.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    // The application's store, in the user's config folder ("Lumko/settings.json").
    static UserDefaults &standard();
    static QString standardFilePath();

    explicit UserDefaults(const QString &filePath);
    ~UserDefaults() override;

    bool contains(const QString &key) const;
    // Invalid QVariant when the key is absent.
    QVariant value(const QString &key) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

    // Typed reads: none when the key is absent or holds a value of another type. Numbers of
    // either kind read as integers when whole, Booleans read as 0 or 1. A value converts to a
    // Boolean when it is one, the number 0 or 1, or the text "true", "false", "1" or "0" (as a
    // hand-edited file may hold it); anything else reads as none.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;

    // Saves the changes that a failed save left unsaved, if any.
    void sync();
    QString filePath() const;

    // Why the file could not be read when these defaults were made, so that they started from
    // nothing; none when it was read or there was none.
    struct ReadProblem
    {
        QString reason;                // in words for the user: "malformed JSON at offset 3: ..."
        std::optional<QString> keptAs; // where the unreadable file was moved, when it was
        bool operator==(const ReadProblem &) const = default;
    };
    const std::optional<ReadProblem> &readProblem() const { return m_readProblem; }

    // Why the last save failed, in the system's words ("Read-only file system"; the log has the
    // whole reason, with the file); none after a save that worked. The values in memory are what
    // the application goes by either way, so the settings window shows this.
    const std::optional<QString> &saveError() const { return m_saveError; }

signals:
    void saveErrorChanged();

private:
    void save();
    void setSaveError(std::optional<QString> error);

    QString m_filePath;
    QVariantMap m_values;
    QVariantMap m_unsaved; // changed keys; an invalid value stands for a removal
    std::optional<QString> m_saveError;
    std::optional<ReadProblem> m_readProblem;
};
