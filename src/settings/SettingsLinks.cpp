/*
 * Each address is built on the first call as a function-local static and returned by reference, so
 * every caller shares one QUrl.
 */
#include "settings/SettingsLinks.h"

namespace SettingsLinks {
const QUrl &productWebsiteURL()
{
    static const QUrl url(QStringLiteral("https://quistavel.com/lumko"));
    return url;
}

const QUrl &feedbackMailURL()
{
    static const QUrl url(QStringLiteral("mailto:lumko-feedback@quistavel.com"));
    return url;
}
} // namespace SettingsLinks
