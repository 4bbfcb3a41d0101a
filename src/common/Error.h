#pragma once

#include <QString>

#include <memory>
#include <optional>

// An error value as the system reports it: a domain, an integer code, a detail text for logs,
// and optionally the error it wraps. The classification looks through the wrapped chain to
// recognise out-of-space and offline conditions wherever they started.
class Error
{
public:
    Error() = default;
    Error(QString domain, int code, QString detail = {});
    Error(QString domain, int code, QString detail, Error underlying);

    // errno-style error (ENOSPC, EACCES, ...); detail defaults to strerror's text.
    static Error posix(int errnum, QString detail = {});
    // Failure of a service request before an HTTP answer arrived; code is a UrlErrorCode.
    static Error url(int urlErrorCode, QString detail = {});

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString &detail() const { return m_detail; }
    const Error *underlying() const { return m_underlying.get(); }
    bool isNull() const { return m_domain.isEmpty(); }

    Error wrapped(QString domain, int code, QString detail = {}) const;

    // "domain code: detail", followed by the wrapped errors. For logs, where it is marked private.
    QString description() const;

    bool operator==(const Error &other) const;

private:
    QString m_domain;
    int m_code = 0;
    QString m_detail;
    std::shared_ptr<const Error> m_underlying;
};

namespace ErrorDomain {
inline const QString posix = QStringLiteral("posix");
inline const QString url = QStringLiteral("url");
inline const QString ffmpeg = QStringLiteral("ffmpeg");
inline const QString keyring = QStringLiteral("keyring");
inline const QString json = QStringLiteral("json");
inline const QString capture = QStringLiteral("capture");
inline const QString audio = QStringLiteral("audio");
// A task that was cancelled or timed out while it waited (see common/Async.h).
inline const QString cancelled = QStringLiteral("cancelled");
} // namespace ErrorDomain

// Codes of the "capture" domain that mean more than "capture failed".
enum class CaptureErrorCode {
    // The session is not one Lumko can record (a Wayland session, no X11 display).
    unsupportedSession = 100,
};

// Codes of the "audio" domain that mean more than "the microphone failed"; the others are the
// sound server's own.
enum class AudioErrorCode {
    // The sound server kept the connection but did not answer in time (stopped, hung).
    serverNotAnswering = 1000,
    // The connection to the sound server ended while the microphone was read: the server stopped
    // or restarted.
    serverGone = 1001,
};

// Codes of the "url" domain: why a request to the service got no HTTP answer.
enum class UrlErrorCode {
    unknown = -1,
    cancelled = -999,
    badURL = -1000,
    timedOut = -1001,
    unsupportedURL = -1002,
    cannotFindHost = -1003,
    cannotConnectToHost = -1004,
    networkConnectionLost = -1005,
    dnsLookupFailed = -1006,
    httpTooManyRedirects = -1007,
    resourceUnavailable = -1008,
    notConnectedToInternet = -1009,
    redirectToNonExistentLocation = -1010,
    badServerResponse = -1011,
    userAuthenticationRequired = -1013,
    cannotDecodeRawData = -1015,
    cannotDecodeContentData = -1016,
    cannotParseResponse = -1017,
    internationalRoamingOff = -1018,
    dataNotAllowed = -1020,
    fileDoesNotExist = -1100,
    noPermissionsToReadFile = -1102,
    dataLengthExceedsMaximum = -1103,
    secureConnectionFailed = -1200,
};
