#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class QSettings;

// The user's settings, kept in a JSON file so that values keep their types: a stored Boolean
// reads back as a Boolean, an integer as an integer, text as text. The file is this user's only
// (0600, in a 0700 folder).
//
// A file that cannot be read (not JSON, not an object) is never written over: it is renamed
// beside itself ("settings.json.unreadable-<UTC time>"), the reason is logged as an error, and
// the settings start from their defaults. When the file or its folder cannot be made private (a
// symbolic link, another user's, no access), nothing is read or written there: the reason is
// logged and the settings live in memory for this run.
class UserDefaults
{
public:
    // The application's store, in the user's config folder ("Lumko/settings.json").
    static UserDefaults &standard();
    static QString standardFilePath();

    explicit UserDefaults(const QString &filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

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

    // Writes pending changes to disk (also done automatically).
    void sync();
    QString filePath() const;

private:
    QString m_filePath;
    std::unique_ptr<QSettings> m_settings; // none: in memory only
    QVariantMap m_inMemory;
};
