#include "common/UserDefaults.h"

#include "common/Log.h"
#include "common/PrivateFolder.h"
#include "common/UnreadableFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace {
// Why the bytes are not a settings file; none when they are one. An empty file is an empty one.
// The JSON reader refuses nesting beyond its own limit (DeepNesting), so a hostile file cannot
// exhaust the stack.
std::optional<QString> parse(const QByteArray &bytes, QSettings::SettingsMap &map)
{
    if (bytes.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QStringLiteral("malformed JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
    if (!doc.isObject())
        return QStringLiteral("the top level is not an object");
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return std::nullopt;
}

// Keeps an unreadable file beside itself so that nothing is written over it; false when it
// could not be moved (it is then left alone and must not be written).
bool keepAside(const QString &path, const QString &problem)
{
    const auto kept = UnreadableFile::keepAside(path, QDateTime::currentDateTimeUtc());
    if (!kept) {
        Log::defaults().error("settings file unreadable (%1) and could not be kept aside — running on defaults, "
                              "nothing is saved: %2",
                              Log::priv(problem), Log::priv(kept.error().description()));
        return false;
    }
    Log::defaults().error("settings file unreadable (%1) — kept as %2, starting from defaults", Log::priv(problem),
                          Log::pub(QFileInfo(kept.value()).fileName()));
    return true;
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    const auto problem = parse(device.readAll(), map);
    if (!problem)
        return true;
    // The file read at start-up has been changed on disk since. QSettings goes on to write its
    // own values over a file it failed to read, so the file goes aside first.
    if (auto *file = qobject_cast<QFile *>(&device))
        keepAside(file->fileName(), *problem);
    return false;
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

// Makes the folder and the file private; the reason when they cannot be used, a symbolic link
// among them included (nothing is read or written through a link).
std::optional<QString> refusal(const QString &filePath)
{
    auto usable = PrivateFolder::ensure(QFileInfo(filePath).absolutePath());
    if (usable)
        usable = PrivateFolder::ensureFile(filePath);
    if (usable)
        return std::nullopt;
    return usable.error().description();
}

// Why the file (known to be no link) cannot be used as it stands; none when it reads.
std::optional<QString> unreadable(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    QSettings::SettingsMap ignored;
    return parse(bytes, ignored);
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
    // Made private before QSettings writes it: its saves keep the mode of the file they replace.
    std::optional<QString> refused = refusal(filePath);
    if (!refused) {
        if (const auto problem = unreadable(filePath)) {
            if (!keepAside(filePath, *problem))
                return;
            refused = refusal(filePath); // the new, empty file
        }
    }
    if (refused) {
        Log::defaults().error("settings file not private — running on defaults, nothing is saved: %1",
                              Log::priv(*refused));
        return;
    }
    m_settings = std::make_unique<QSettings>(filePath, jsonFormat());
    m_settings->setFallbacksEnabled(false);
}

UserDefaults::~UserDefaults() = default;

bool UserDefaults::contains(const QString &key) const
{
    return m_settings ? m_settings->contains(key) : m_inMemory.contains(key);
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_settings ? m_settings->value(key) : m_inMemory.value(key);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (m_settings)
        m_settings->setValue(key, value);
    else
        m_inMemory.insert(key, value);
}

void UserDefaults::remove(const QString &key)
{
    if (m_settings)
        m_settings->remove(key);
    else
        m_inMemory.remove(key);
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
    if (m_settings)
        m_settings->sync();
}

QString UserDefaults::filePath() const { return m_filePath; }
