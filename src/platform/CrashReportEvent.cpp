/*
 * Converts crash breadcrumbs and events to and from the JSON objects sent to the endpoint and
 * stored in crash records. toJson always writes the fixed fields and adds optional sections only
 * when they hold something. fromJson reads the same keys back and treats a missing key as empty,
 * false or zero. Addresses travel as "0x"-prefixed lower-case hex strings, which fromHex reads
 * back to the same numbers.
 */
#include "platform/CrashReportEvent.h"

#include <QJsonArray>
#include <QUuid>

namespace {
// For example, 4096 becomes "0x1000".
QString hex(quint64 value) { return QStringLiteral("0x") + QString::number(value, 16); }
// The first two characters are skipped without checking that they are "0x". For example, "0x1000"
// gives 4096, while a missing value or invalid hex gives 0.
quint64 fromHex(const QJsonValue &value) { return value.toString().mid(2).toULongLong(nullptr, 16); }
} // namespace

QJsonObject CrashBreadcrumb::toJson() const
{
    // The timestamp is written as ISO 8601 with milliseconds; an invalid QDateTime becomes an
    // empty string.
    QJsonObject o{{"timestamp", timestamp.toString(Qt::ISODateWithMs)},
                  {"category", category},
                  {"level", level},
                  {"message", message},
                  {"type", type}};
    // The data object is written only when it has entries, so a breadcrumb without data has no
    // "data" key.
    if (!data.isEmpty())
        o.insert("data", QJsonObject::fromVariantMap(data));
    return o;
}

CrashBreadcrumb CrashBreadcrumb::fromJson(const QJsonObject &o)
{
    CrashBreadcrumb b;
    // A missing or unparsable timestamp leaves an invalid QDateTime.
    b.timestamp = QDateTime::fromString(o.value("timestamp").toString(), Qt::ISODateWithMs);
    b.category = o.value("category").toString();
    b.level = o.value("level").toString();
    b.message = o.value("message").toString();
    b.type = o.value("type").toString();
    b.data = o.value("data").toObject().toVariantMap();
    return b;
}

// Id128 gives 32 lower-case hex digits with no braces or hyphens, which is the length the client
// checks records against.
QString CrashEvent::newID() { return QUuid::createUuid().toString(QUuid::Id128); }

QJsonObject CrashEvent::toJson() const
{
    // These six keys are always present, with "platform" fixed to "native".
    QJsonObject o{{"event_id", eventID},
                  {"timestamp", timestamp.toString(Qt::ISODateWithMs)},
                  {"platform", "native"},
                  {"level", level},
                  {"release", release},
                  {"environment", environment}};
    // The message is nested as {"formatted": text}, and only when a message is set.
    if (message)
        o.insert("message", QJsonObject{{"formatted", *message}});
    if (!exceptions.isEmpty()) {
        QJsonArray values;
        for (const CrashException &e : exceptions)
            values.append(QJsonObject{{"type", e.type},
                                      {"value", e.value},
                                      {"mechanism", QJsonObject{{"type", e.mechanism}, {"handled", e.handled}}}});
        o.insert("exception", QJsonObject{{"values", values}});
    }
    if (!tags.isEmpty()) {
        QJsonObject t;
        // QMap iterates in key order, so tags are written sorted by key.
        for (auto it = tags.begin(); it != tags.end(); ++it)
            t.insert(it.key(), it.value());
        o.insert("tags", t);
    }
    if (!extra.isEmpty())
        o.insert("extra", QJsonObject::fromVariantMap(extra));
    if (user)
        o.insert("user", QJsonObject::fromVariantMap(*user));
    // Breadcrumbs are always written, as an empty array when there are none.
    QJsonArray crumbs;
    for (const CrashBreadcrumb &b : breadcrumbs)
        crumbs.append(b.toJson());
    o.insert("breadcrumbs", crumbs);
    if (!debugImages.isEmpty()) {
        QJsonArray images;
        for (const CrashDebugImage &image : debugImages)
            images.append(QJsonObject{{"code_file", image.codeFile}, {"image_addr", hex(image.imageAddress)}});
        // Each image pairs its file with its load address in hex.
        o.insert("debug_meta", QJsonObject{{"images", images}});
    }
    if (!stackFrames.isEmpty()) {
        QJsonArray frames;
        for (quint64 address : stackFrames)
            frames.append(QJsonObject{{"instruction_addr", hex(address)}});
        // The stack trace holds only instruction addresses, one object per frame.
        o.insert("stacktrace", QJsonObject{{"frames", frames}});
    }
    if (!contexts.isEmpty())
        o.insert("contexts", QJsonObject::fromVariantMap(contexts));
    return o;
}

CrashEvent CrashEvent::fromJson(const QJsonObject &o)
{
    CrashEvent e;
    e.eventID = o.value("event_id").toString();
    e.timestamp = QDateTime::fromString(o.value("timestamp").toString(), Qt::ISODateWithMs);
    e.level = o.value("level").toString();
    e.release = o.value("release").toString();
    e.environment = o.value("environment").toString();
    // The presence of the key alone sets the message, so a "message" without "formatted" gives an
    // empty string rather than none.
    if (o.contains("message"))
        e.message = o.value("message").toObject().value("formatted").toString();
    // A missing exception section produces an empty array, so the loop adds nothing.
    for (const QJsonValue &v : o.value("exception").toObject().value("values").toArray()) {
        const QJsonObject x = v.toObject();
        const QJsonObject mechanism = x.value("mechanism").toObject();
        e.exceptions.append({x.value("type").toString(), x.value("value").toString(),
                             mechanism.value("type").toString(), mechanism.value("handled").toBool()});
    }
    const QJsonObject tags = o.value("tags").toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        e.tags.insert(it.key(), it.value().toString());
    e.extra = o.value("extra").toObject().toVariantMap();
    if (o.contains("user"))
        e.user = o.value("user").toObject().toVariantMap();
    for (const QJsonValue &v : o.value("breadcrumbs").toArray())
        e.breadcrumbs.append(CrashBreadcrumb::fromJson(v.toObject()));
    for (const QJsonValue &v : o.value("debug_meta").toObject().value("images").toArray()) {
        const QJsonObject image = v.toObject();
        // Image addresses go back through fromHex, so a malformed address becomes 0.
        e.debugImages.append({image.value("code_file").toString(), fromHex(image.value("image_addr"))});
    }
    for (const QJsonValue &v : o.value("stacktrace").toObject().value("frames").toArray())
        e.stackFrames.append(fromHex(v.toObject().value("instruction_addr")));
    e.contexts = o.value("contexts").toObject().toVariantMap();
    return e;
}
