/*
 * Turns answer bytes into a JSON object and reads typed members from it; each failure is a
 * json-domain Error naming the member and the type it should have had. The required and optional
 * templates share one flow: look up the key, test its type with a predicate, then convert. They
 * differ only on absence and null. Required reports a missing key as missingMember and a null
 * value as wrongType, while optional returns none for both.
 */
#include "pipeline/JsonFields.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace JsonFields {

Error error(Code code, QString detail) { return Error(ErrorDomain::json, int(code), std::move(detail)); }

namespace {
Error missing(const QString &key) { return error(Code::missingMember, QStringLiteral("member \"%1\" is missing").arg(key)); }
Error mistyped(const QString &key, const char *expected)
{
    return error(Code::wrongType, QStringLiteral("member \"%1\" is not %2").arg(key, QLatin1String(expected)));
}

// `expected` only fills the error text; a present member that fails `check`, null included, is
// wrongType.
template <typename T, typename Check, typename Convert>
Result<T, Error> required(const QJsonObject &object, const QString &key, const char *expected, Check check,
                          Convert convert)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return fail(missing(key));
    if (!check(*it))
        return fail(mistyped(key, expected));
    return convert(*it);
}

template <typename T, typename Check, typename Convert>
Result<std::optional<T>, Error> optional(const QJsonObject &object, const QString &key, const char *expected,
                                         Check check, Convert convert)
{
    const auto it = object.constFind(key);
    // Null is taken as absent before the type check, so {"k": null} gives none rather than
    // wrongType.
    if (it == object.constEnd() || it->isNull())
        return std::optional<T>();
    if (!check(*it))
        return fail(mistyped(key, expected));
    return std::optional<T>(convert(*it));
}

constexpr auto isString = [](const QJsonValue &v) { return v.isString(); };
constexpr auto isObject = [](const QJsonValue &v) { return v.isObject(); };
constexpr auto isArray = [](const QJsonValue &v) { return v.isArray(); };
constexpr auto toString = [](const QJsonValue &v) { return v.toString(); };
constexpr auto toObject = [](const QJsonValue &v) { return v.toObject(); };
constexpr auto toArray = [](const QJsonValue &v) { return v.toArray(); };
} // namespace

Result<QJsonObject, Error> parseObject(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // The offset is where Qt's parser stopped, so the message points at the position without
    // quoting the answer's text.
    if (parseError.error != QJsonParseError::NoError)
        return fail(error(Code::notJson, QStringLiteral("not JSON: %1 at offset %2")
                                             .arg(parseError.errorString())
                                             .arg(parseError.offset)));
    // Valid JSON whose top level is an array or a scalar, such as [1] or 42, also fails as
    // notJson.
    if (!document.isObject())
        return fail(error(Code::notJson, QStringLiteral("the answer is not a JSON object")));
    return document.object();
}

Result<QString, Error> requiredString(const QJsonObject &object, const QString &key)
{
    return required<QString>(object, key, "a string", isString, toString);
}

Result<double, Error> requiredNumber(const QJsonObject &object, const QString &key)
{
    // Any JSON number passes, fractional or whole; requiredInteger is the stricter reader.
    return required<double>(object, key, "a number", [](const QJsonValue &v) { return v.isDouble(); },
                            [](const QJsonValue &v) { return v.toDouble(); });
}

Result<std::int64_t, Error> requiredInteger(const QJsonObject &object, const QString &key)
{
    // 2^63 is exactly representable as a double. The range is -2^63 inclusive to 2^63 exclusive,
    // matching int64, whose maximum is 2^63 - 1.
    constexpr double limit = 9223372036854775808.0; // 2^63
    return required<std::int64_t>(
        object, key, "an integer",
        [](const QJsonValue &v) {
            const double d = v.toDouble();
            return v.isDouble() && std::trunc(d) == d && d >= -limit && d < limit;
        },
        [](const QJsonValue &v) { return v.toInteger(); });
}

Result<QJsonObject, Error> requiredObject(const QJsonObject &object, const QString &key)
{
    return required<QJsonObject>(object, key, "an object", isObject, toObject);
}

Result<QJsonArray, Error> requiredArray(const QJsonObject &object, const QString &key)
{
    return required<QJsonArray>(object, key, "an array", isArray, toArray);
}

Result<std::optional<QString>, Error> optionalString(const QJsonObject &object, const QString &key)
{
    return optional<QString>(object, key, "a string", isString, toString);
}

Result<std::optional<QJsonObject>, Error> optionalObject(const QJsonObject &object, const QString &key)
{
    return optional<QJsonObject>(object, key, "an object", isObject, toObject);
}

Result<std::optional<QJsonArray>, Error> optionalArray(const QJsonObject &object, const QString &key)
{
    return optional<QJsonArray>(object, key, "an array", isArray, toArray);
}

Result<QJsonObject, Error> objectElement(const QJsonArray &array, qsizetype index, const QString &arrayKey)
{
    // QJsonArray::at returns an undefined value for an index out of range, so a bad index also
    // ends as wrongType.
    const QJsonValue value = array.at(index);
    if (!value.isObject())
        return fail(error(Code::wrongType, QStringLiteral("element %1 of \"%2\" is not an object").arg(index).arg(arrayKey)));
    return value.toObject();
}

} // namespace JsonFields
