/*
 * Formats a moment with ICU's date formatter, using the locale's medium date style and short time
 * style in the moment's own time zone. One formatter stays open and is reused while the locale
 * name and zone identifier stay the same. When ICU cannot open a formatter or cannot format the
 * moment, QLocale's short format stands in.
 */
#include "settings/DateTimeText.h"

#include <QTimeZone>

#include <unicode/udat.h>

#include <memory>

namespace DateTimeText {
namespace {
// Lets unique_ptr release the ICU formatter through udat_close, so assigning a new one to the
// cache closes the old one.
struct FormatCloser
{
    void operator()(UDateFormat *format) const { udat_close(format); }
};
using Format = std::unique_ptr<UDateFormat, FormatCloser>;

Format openFormat(const QLocale &locale, const QTimeZone &zone)
{
    const QByteArray localeName = locale.name().toLatin1();
    const QString zoneID = QString::fromLatin1(zone.id());
    UErrorCode status = U_ZERO_ERROR;
    Format format(udat_open(UDAT_SHORT, UDAT_MEDIUM, localeName.constData(), reinterpret_cast<const UChar *>(zoneID.utf16()),
                            int32_t(zoneID.size()), nullptr, 0, &status));
    // A failed open returns null, which the caller takes as its cue to fall back.
    if (U_FAILURE(status))
        return nullptr;
    return format;
}
} // namespace

QString mediumDateShortTime(const QDateTime &moment, const QLocale &locale)
{
    // One formatter for all the panes, made again only when the locale or the zone changes.
    static QString cachedKey;
    static Format cached;
    const QTimeZone zone = moment.timeZone();
    const QString key = locale.name() + u'|' + QString::fromLatin1(zone.id());
    // A failed open leaves the cache empty, so the next call tries again even with the same key,
    // such as "en_GB|Europe/London".
    if (!cached || key != cachedKey) {
        cached = openFormat(locale, zone);
        cachedKey = key;
    }
    if (cached) {
        UErrorCode status = U_ZERO_ERROR;
        UChar buffer[128];
        // Longer text does not fit in 128 UTF-16 units: ICU then reports an overflow status, and
        // QLocale's format is used instead.
        const int32_t length = udat_format(cached.get(), UDate(moment.toMSecsSinceEpoch()), buffer, 128, nullptr, &status);
        if (U_SUCCESS(status))
            return QString(reinterpret_cast<const QChar *>(buffer), length);
    }
    return locale.toString(moment, QLocale::ShortFormat);
}
} // namespace DateTimeText
