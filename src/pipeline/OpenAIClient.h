#pragma once

#include "common/CancellationToken.h"
#include "common/Error.h"
#include "common/Result.h"
#include "pipeline/ApiKeySource.h"
#include "pipeline/HttpAnswer.h"
#include "pipeline/KeyValidationResult.h"
#include "pipeline/MultipartBuilder.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

// How the application talks to the hosted model service: the base URL, the one network manager of
// the process, where the API key comes from, how a request is authorised, the single wait-and-resend
// after a rate-limit answer, and the key check. It logs nothing: neither the key nor any answer.
//
// The key is sent only where it is meant to go: redirects are never followed (a 3xx is answered as
// it is), plain HTTP is refused except to a loopback host, and a key holding control characters or
// line breaks is never put into a header.
//
// Member coroutines copy what they need before they first suspend, so a client may be destroyed
// while its requests are still running. Everything runs on the main thread.
class OpenAIClient
{
public:
    using MultipartBuilder = ::MultipartBuilder;

    // The answer cap of defaultSettings(); no generated prompt is longer.
    static constexpr qint64 defaultMaxAnswerBytes = 16 * 1024 * 1024;

    struct Settings
    {
        QUrl baseUrl;                                    // the API root; endpoints are appended to it
        std::chrono::milliseconds requestTimeout{60000}; // longest silence while a request transfers
        std::chrono::milliseconds keyCheckTimeout{15000}; // the same for the key check
        std::chrono::milliseconds transferLimit{120000}; // longest whole transfer of one request
        std::chrono::milliseconds defaultRetryWait{2000}; // wait after a 429 without a usable Retry-After
        // The longest answer body read; a longer one fails (dataLengthExceedsMaximum) as it arrives.
        // Real answers of the service's endpoints are a few kilobytes, rarely a few hundred.
        qint64 maxAnswerBytes = defaultMaxAnswerBytes;
    };
    // The base URL the application was built with and the service's timeouts.
    static Settings defaultSettings();

    explicit OpenAIClient(ApiKeySource keySource, Settings settings = defaultSettings());

    const Settings &settings() const { return m_settings; }

    // The base URL with one endpoint ("models", "audio/transcriptions", ...) appended.
    QUrl endpointUrl(const QString &endpoint) const;

    // The stored key, read anew, trimmed of white space and newlines; none when there is no key,
    // nothing is left after trimming, or it holds control characters (it could not go into a header).
    // Fails with the key source's error when the keyring could not be read.
    QCoro::Task<Result<std::optional<QString>, Error>> apiKey() const;

    // A request of the services' pattern: the endpoint URL, the idle timeout and
    // "Authorization: Bearer <key>". The caller adds its "Content-Type".
    QNetworkRequest postRequest(const QString &endpoint, const QString &key) const;

    // POSTs the request and answers whatever HTTP answer arrives, any status. After a 429 it waits
    // (Retry-After, else the default wait; cancellable) and sends the same request once more,
    // answering the second answer unchanged. The body goes out at most once per attempt: a
    // connection lost before the answer is reported (networkConnectionLost), never sent again
    // behind the caller's back. Without an HTTP answer it fails with a "url" error
    // (UrlErrorCode: cancelled, timedOut, cannotConnectToHost, dataLengthExceedsMaximum, ...).
    QCoro::Task<Result<HttpAnswer, Error>> send(QNetworkRequest request, QByteArray body,
                                                CancellationToken token = {}) const;

    // Checks a key the user typed (not the stored one) with GET "models"; never fails.
    QCoro::Task<KeyValidationResult> validateKey(QString key, CancellationToken token = {}) const;

    // The longest Retry-After honoured; the service's own client libraries wait no longer either.
    static constexpr std::chrono::seconds maxRetryAfter{60};

    // The answer's "Retry-After" as seconds: trimmed of spaces and tabs, the whole rest one decimal
    // number (sign, fraction and exponent allowed); none when absent or anything else (an HTTP
    // date, "3 s", "0x10", "inf", empty).
    static std::optional<double> retryAfter(const HttpAnswer &answer);

    // How long to wait before the resend: Retry-After, unless it is absent, negative, not finite or
    // longer than maxRetryAfter, in which case the fallback.
    static std::chrono::milliseconds retryWait(const HttpAnswer &answer, std::chrono::milliseconds fallback);

    // The process's one network manager, created on first use (main thread).
    static QNetworkAccessManager *network();

private:
    ApiKeySource m_keySource;
    Settings m_settings;
};
