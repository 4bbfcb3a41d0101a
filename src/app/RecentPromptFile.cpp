/*
 * Converts the prompt history to bytes and back. encode builds the JSON by hand rather than
 * through QJsonDocument, so the layout in the header (member order, spacing, escaped slashes)
 * comes out exactly. decode parses with QJsonDocument and stops at the first bad entry with a
 * json-domain Error. largestSize gives a bound that a reader can check before decoding.
 */
#include "app/RecentPromptFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        // Made unsigned so that bytes of 0x80 and above are not read as negative and caught by the
        // c < 0x20 test.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
                out += "\\u00" + QByteArray::number(c, 16).rightJustified(2, '0');
            else
                out += ch;
        }
    }
    out += '"';
}

// `last` drops the comma, so the closing brace follows the final member as JSON requires.
void appendMember(QByteArray &out, const char *key, const QString &value, bool last)
{
    out += "    \"";
    out += key;
    out += "\" : ";
    appendString(out, value);
    out += last ? "\n" : ",\n";
}

Error unreadable(const QString &detail) { return Error(ErrorDomain::json, 1, detail); }

std::optional<QString> stringMember(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// Only checks that the member is a string and returns an empty one in its place. Entries past
// `keep` thus pass the same presence test without their long text being copied.
std::optional<QString> typeCheck(const QJsonObject &object, const QString &key)
{
    return object.value(key).isString() ? std::optional<QString>(QString()) : std::nullopt;
}
} // namespace

QByteArray RecentPromptFile::encode(const QList<RecentPrompt> &prompts)
{
    if (prompts.isEmpty())
        return QByteArrayLiteral("[\n\n]");
    QByteArray out = "[\n";
    for (qsizetype i = 0; i < prompts.size(); ++i) {
        const RecentPrompt &entry = prompts.at(i);
        out += "  {\n";
        appendMember(out, "id", entry.id.toString(QUuid::WithoutBraces).toUpper(), false);
        appendMember(out, "prompt", entry.prompt, false);
        // toUTC followed by Qt::ISODate gives whole seconds ending in Z, the form decode's
        // timestamp pattern accepts. Milliseconds are dropped.
        appendMember(out, "timestamp", entry.timestamp.toUTC().toString(Qt::ISODate), false);
        appendMember(out, "title", entry.title, true);
        out += i + 1 < prompts.size() ? "  },\n" : "  }\n";
    }
    out += "]";
    return out;
}

qint64 RecentPromptFile::largestSize(qsizetype count, qint64 longestAnswerBytes)
{
    // A prompt is written in at most twice the bytes it took in the answer: only "/" grows (to
    // "\/"); every other character takes at least as many bytes in any JSON as here. Its title is
    // a part of the prompt (grapheme clusters have no length limit) plus "…". What remains of an
    // entry (id, timestamp, keys, layout) is well under 256 bytes.
    const qint64 entry = 2 * longestAnswerBytes + (2 * longestAnswerBytes + 3) + 256;
    // The 4 covers the brackets, even for the empty "[\n\n]". For example, 50 entries from
    // 1000-byte answers give 4 + 50 × (2000 + 2003 + 256) = 212954.
    return 4 + count * entry;
}

Result<QList<RecentPrompt>, Error> RecentPromptFile::decode(const QByteArray &bytes, qsizetype keep)
{
    static const QRegularExpression uuidForm(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    static const QRegularExpression timestampForm(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));

    // Nothing at all (a file made but never written) is no entry, as for the settings file.
    if (bytes.trimmed().isEmpty())
        return QList<RecentPrompt>();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(unreadable(QStringLiteral("malformed JSON at offset %1: %2").arg(parseError.offset).arg(parseError.errorString())));
    if (!document.isArray())
        return fail(unreadable(QStringLiteral("the top level is not an array")));

    QList<RecentPrompt> prompts;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isObject())
            return fail(unreadable(QStringLiteral("entry %1 is not an object").arg(i)));
        const QJsonObject object = element.toObject();
        const auto id = stringMember(object, QStringLiteral("id"));
        // Past `keep`, the long members are only checked for their type, never copied out.
        const bool kept = prompts.size() < keep;
        const auto title = kept ? stringMember(object, QStringLiteral("title")) : typeCheck(object, QStringLiteral("title"));
        const auto prompt = kept ? stringMember(object, QStringLiteral("prompt")) : typeCheck(object, QStringLiteral("prompt"));
        const auto timestamp = stringMember(object, QStringLiteral("timestamp"));
        if (!id || !title || !prompt || !timestamp)
            return fail(unreadable(QStringLiteral("entry %1 lacks a member or has one of the wrong type").arg(i)));
        if (!uuidForm.match(*id).hasMatch())
            return fail(unreadable(QStringLiteral("entry %1 has a malformed id").arg(i)));
        const QDateTime time = QDateTime::fromString(*timestamp, Qt::ISODate);
        // Both tests are needed. The pattern rejects fractional seconds, which Qt would parse.
        // fromString rejects impossible values the pattern lets through, such as month 13.
        if (!timestampForm.match(*timestamp).hasMatch() || !time.isValid())
            return fail(unreadable(QStringLiteral("entry %1 has a malformed timestamp").arg(i)));
        if (kept)
            prompts.append(RecentPrompt{QUuid::fromString(*id), *title, *prompt, time.toUTC()});
    }
    return prompts;
}
