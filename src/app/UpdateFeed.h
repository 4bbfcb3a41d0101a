#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

// The update feed: one small JSON object, served over HTTPS at the URL the build names
// (BuildInfo::updateFeedUrl), describing the newest release:
//
//   {
//     "version": "1.4.0",
//     "url": "https://example.com/lumko/download"
//   }
//
// - "version" (text, required): the release's short version, dotted numbers ("1.4" or "1.4.0");
//   anything after the numbers ("1.4.0-beta") is ignored when comparing.
// - "url" (text, required): the https page where the user reads about and gets the release.
//   The application only offers to open it; it never downloads or runs anything.
// Other members are ignored, so the format can grow. At most maxSize bytes.
struct UpdateFeed
{
    static constexpr qsizetype maxSize = 64 * 1024;
    static inline const QString errorDomain = QStringLiteral("updateFeed");
    // Codes of errorDomain: a feed that is not usable, or an answer that is not a feed.
    enum ErrorCode { notJson = 1, badVersion = 2, badPageUrl = 3, tooLarge = 4, badStatus = 5, insecureRedirect = 6 };

    QString versionText;
    QVersionNumber version;
    QUrl pageUrl;

    static Result<UpdateFeed, Error> parse(const QByteArray &bytes);
};
