#pragma once

#include "common/Error.h"

#include <QString>
#include <QUrl>

// What a user-initiated update check found.
struct UpdateCheckResult
{
    enum class Kind {
        upToDate,        // the feed's version is not newer than the running one
        updateAvailable, // a newer version exists: latestVersion, pageUrl
        failed,          // no answer, a bad answer or a bad feed: error (for logs; private)
    };

    Kind kind = Kind::failed;
    QString latestVersion; // as the feed spells it; empty when failed
    QUrl pageUrl;          // https page of the release; empty unless updateAvailable
    Error error;
};
