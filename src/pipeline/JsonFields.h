#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

// Strict reading of the service's JSON answers. A failure is an Error of the "json" domain whose
// detail names the member, never its content: answers are kept out of errors and logs.
namespace JsonFields {

enum class Code {
    notJson = 1,      // not JSON text, or not an object at the top
    missingMember,    // a required member is absent
    wrongType,        // a member has another type than expected (null counts for required ones)
};

Result<QJsonObject, Error> parseObject(const QByteArray &bytes);

Result<QString, Error> requiredString(const QJsonObject &object, const QString &key);
Result<double, Error> requiredNumber(const QJsonObject &object, const QString &key);
// A JSON number with no fractional part that fits a signed 64-bit integer.
Result<std::int64_t, Error> requiredInteger(const QJsonObject &object, const QString &key);
Result<QJsonObject, Error> requiredObject(const QJsonObject &object, const QString &key);
Result<QJsonArray, Error> requiredArray(const QJsonObject &object, const QString &key);

// Absent or null gives none; another type than expected fails.
Result<std::optional<QString>, Error> optionalString(const QJsonObject &object, const QString &key);
Result<std::optional<QJsonObject>, Error> optionalObject(const QJsonObject &object, const QString &key);
Result<std::optional<QJsonArray>, Error> optionalArray(const QJsonObject &object, const QString &key);

// An element of an array that must be an object.
Result<QJsonObject, Error> objectElement(const QJsonArray &array, qsizetype index, const QString &arrayKey);

Error error(Code code, QString detail);

} // namespace JsonFields
