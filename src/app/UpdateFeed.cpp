/*
 * Validates the feed in a fixed order: size, JSON object, version, https page URL. The first step
 * that fails decides the error code, and only a feed that passes every step is returned.
 */
#include "app/UpdateFeed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

Result<UpdateFeed, Error> UpdateFeed::parse(const QByteArray &bytes)
{
    if (bytes.size() > maxSize)
        return fail(Error(errorDomain, tooLarge, QStringLiteral("feed larger than %1 bytes").arg(maxSize)));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // A valid JSON array or scalar is also notJson.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(Error(errorDomain, notJson, parseError.errorString()));
    const QJsonObject object = document.object();

    UpdateFeed feed;
    feed.versionText = object.value(QLatin1String("version")).toString().trimmed();
    feed.version = QVersionNumber::fromString(feed.versionText);
    // A missing, empty or non-numeric "version" gives a null number; "1.4.0-beta" gives 1.4.0.
    if (feed.version.isNull())
        return fail(Error(errorDomain, badVersion, QStringLiteral("no version")));

    // Only a web page: the link is later handed to the desktop, so no file:, javascript: or
    // custom schemes from a feed.
    feed.pageUrl = QUrl(object.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    // StrictMode rejects malformed text, which then fails the validity test here.
    if (!feed.pageUrl.isValid() || feed.pageUrl.scheme() != QLatin1String("https") || feed.pageUrl.host().isEmpty())
        return fail(Error(errorDomain, badPageUrl, QStringLiteral("page URL is not an https URL")));
    return feed;
}
