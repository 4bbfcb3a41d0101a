/*
 * Keeps the settings as a QVariantMap loaded from a private JSON file and writes every change back
 * by re-reading the file, merging in the pending edits and replacing the file atomically. The
 * constructor reads once through PrivateFileAccess and readFile, recording a ReadProblem instead
 * of failing; readFile moves a file it cannot read or parse aside with UnreadableFile, so it is
 * never overwritten. Setters record keys in m_unsaved and call save(), which clears that set only
 * after a successful write, so sync() can retry. Save outcomes reach the settings window through
 * setSaveError and saveErrorChanged.
 */
#include "common/UserDefaults.h"

#include "common/AtomicFile.h"
#include "common/Log.h"
#include "common/PrivateFileAccess.h"
#include "common/UnreadableFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace {
// Why the bytes are not a settings file; none when they are one. An empty file is an empty one.
// The JSON reader refuses nesting beyond its own limit (DeepNesting), so a hostile file cannot
// exhaust the stack.
std::optional<QString> parse(const QByteArray &bytes, QVariantMap &map)
{
    // Content that is only whitespace counts as empty, so a file truncated to nothing or to a few
    // newlines loads as no settings instead of being moved aside.
    if (bytes.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
    if (!doc.isObject())
        return QStringLiteral("the top level is not an object");
    map = doc.object().toVariantMap();
    return std::nullopt;
}

QByteArray encode(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented);
}

// The values in the file opened for reading (see PrivateFileAccess): none when there is no file.
// When it could not be read: the problem, and whether the file was kept aside (it was when
// `keptAs` is set) or stays where it is, so that nothing may be written over it.
struct Unread
{
    QString problem;
    std::optional<QString> keptAs;
    QString notKept; // why it is not kept aside, when it is not
};
Result<std::optional<QVariantMap>, Unread> readFile(const std::optional<FileDescriptor> &file, const QString &path)
{
    // No descriptor means there is no file: this is success with no map, which differs from the
    // empty map returned for an empty file.
    if (!file)
        return std::optional<QVariantMap>();
    QString problem;
    QVariantMap map;
    if (const auto bytes = file->read(std::numeric_limits<qint64>::max()); !bytes)
        problem = PrivateFileAccess::reason(bytes.error());
    else if (const auto unparsed = parse(bytes.value(), map))
        problem = *unparsed;
    else
        return std::optional<QVariantMap>(map);
    const auto kept = UnreadableFile::keepAside(path, QDateTime::currentDateTimeUtc());
    if (!kept) {
        Log::defaults().error("settings file unreadable (%1) and could not be kept aside — nothing is saved: %2",
                              Log::priv(problem), Log::priv(kept.error().description()));
        // notKept is filled only here. save() uses it as both the logged reason and the
        // user-facing cause when the unreadable file is still in place.
        return fail(Unread{problem, std::nullopt,
                           QStringLiteral("the unreadable %1 could not be moved aside (%2)").arg(path, PrivateFileAccess::reason(kept.error()))});
    }
    Log::defaults().error("settings file unreadable (%1) — kept as %2, starting from defaults", Log::priv(problem),
                          Log::pub(QFileInfo(kept.value()).fileName()));
    return fail(Unread{problem, kept.value(), {}});
}
} // namespace

UserDefaults &UserDefaults::standard()
{
    static UserDefaults defaults(standardFilePath());
    return defaults;
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Lumko/settings.json");
}

UserDefaults::UserDefaults(const QString &filePath) : m_filePath(filePath)
{
    const auto opened = PrivateFileAccess::openForReading(filePath);
    if (!opened) {
        Log::defaults().error("settings file not private — running on defaults, nothing is saved: %1",
                              Log::priv(opened.error().description()));
        m_readProblem = ReadProblem{PrivateFileAccess::reason(opened.error()), std::nullopt};
        return;
    }
    const auto read = readFile(opened.value(), filePath);
    // A failed read leaves m_values empty, so the store starts from defaults; a missing file
    // (success with none) does the same but records no problem.
    if (!read)
        m_readProblem = ReadProblem{read.error().problem, read.error().keptAs};
    else if (read.value())
        m_values = *read.value();
}

UserDefaults::~UserDefaults() = default;

bool UserDefaults::contains(const QString &key) const { return m_values.contains(key); }

QVariant UserDefaults::value(const QString &key) const { return m_values.value(key); }

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
    m_unsaved.insert(key, value);
    save();
}

void UserDefaults::remove(const QString &key)
{
    m_values.remove(key);
    // An invalid QVariant in m_unsaved marks the key as removed, so save() deletes it from the
    // merged file contents instead of inserting it.
    m_unsaved.insert(key, QVariant());
    save();
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    // A number counts as a Boolean only when it is exactly 0 or 1: 1.0 gives true, while 2 or 0.5
    // gives none.
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (d == 0 || d == 1)
            return d == 1;
        return std::nullopt;
    }
    case QMetaType::QString: {
        const QString text = v.toString();
        if (text == QLatin1String("true") || text == QLatin1String("1"))
            return true;
        if (text == QLatin1String("false") || text == QLatin1String("0"))
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // Accepts whole doubles only, and only below 9e15 in magnitude, where every integer is
        // exactly representable and fits in qint64: 3.0 gives 3, while 3.5 and 1e16 give none.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

void UserDefaults::sync()
{
    if (!m_unsaved.isEmpty())
        save();
}

QString UserDefaults::filePath() const { return m_filePath; }

void UserDefaults::save()
{
    // The log has the whole story; the settings window says the cause in a sentence of its own.
    const auto failed = [this](const QString &reason, const QString &cause) {
        Log::defaults().error("save failed: %1", Log::priv(reason));
        setSaveError(cause);
    };
    const auto failedWith = [&failed](const Error &error) { failed(PrivateFileAccess::reason(error), PrivateFileAccess::cause(error)); };
    if (const auto access = PrivateFileAccess::checkForWriting(m_filePath); !access)
        return failedWith(access.error());
    const auto opened = PrivateFileAccess::openForReading(m_filePath);
    if (!opened)
        return failedWith(opened.error());
    const auto onDisk = readFile(opened.value(), m_filePath);
    // A file that was unreadable but has been moved aside no longer blocks the save. One that
    // stayed in place stops the save, so that it is not written over.
    if (!onDisk && !onDisk.error().keptAs)
        return failed(onDisk.error().notKept, onDisk.error().notKept);
    // What the file holds now (another program may have changed it), with this run's changes.
    QVariantMap merged = onDisk ? onDisk.value().value_or(m_values) : m_values;
    // Pending changes win over the file: valid values are inserted and invalid ones remove the
    // key. When the file was missing or was moved aside, the merge starts from m_values instead of
    // the file's contents.
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        if (it.value().isValid())
            merged.insert(it.key(), it.value());
        else
            merged.remove(it.key());
    }
    // Memory takes in edits that others made to the file, even if the write below fails.
    m_values = merged;
    if (const auto written = AtomicFile::write(m_filePath, encode(merged), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        !written)
        return failedWith(written.error());
    // Pending changes are dropped only after the write succeeds; on any earlier return they stay
    // for the next save or sync().
    m_unsaved.clear();
    setSaveError(std::nullopt);
}

void UserDefaults::setSaveError(std::optional<QString> error)
{
    // An unchanged error, including none after none, emits nothing, so listeners see only real
    // changes.
    if (m_saveError == error)
        return;
    m_saveError = std::move(error);
    emit saveErrorChanged();
}
