#include "pipeline/OpenAIClient.h"

#include "common/Async.h"
#include "BuildInfo.h"
#include "pipeline/NetworkErrorMapping.h"
#include "common/Text.h"
#include "pipeline/ServiceText.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <memory>

using namespace std::chrono;

namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

Error urlError(UrlErrorCode code, QString detail = {}) { return Error::url(int(code), std::move(detail)); }

// Plain HTTP carries the key in the clear, so it is allowed only to this machine.
bool isSafeTarget(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// A key fit for an "Authorization" header: trimmed, not empty, no control characters.
std::optional<QString> usableKey(const QString &key)
{
    QString trimmed = Text::trimmingWhitespaceAndNewlines(key);
    if (trimmed.isEmpty() || ServiceText::hasControlCharacters(trimmed))
        return std::nullopt;
    return trimmed;
}

QByteArray bearer(const QString &key) { return QByteArrayLiteral("Bearer ") + key.toUtf8(); }

bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    return error == E::NoError || (error >= E::ContentAccessDenied && error <= E::UnknownContentError)
        || (error >= E::InternalServerError && error <= E::UnknownServerError);
}

// One request, no resend: the HTTP answer, or the url error for why none arrived. The idle timeout
// is the request's own transfer timeout; the whole-transfer limit is a timer that aborts the reply
// under a flag, so both are told apart from the caller's cancel.
QCoro::Task<Result<HttpAnswer, Error>> transferOnce(QByteArray verb, QNetworkRequest request, QByteArray body,
                                                    milliseconds limit, CancellationToken token)
{
    if (token.isCancelled())
        co_return fail(urlError(UrlErrorCode::cancelled));
    if (!isSafeTarget(request.url()))
        co_return fail(urlError(UrlErrorCode::unsupportedURL, QStringLiteral("refused: the key goes only over HTTPS")));

    // Redirects are never followed: the service answers where it is asked, and a followed redirect
    // could carry the key to another host or down to plain HTTP. A 3xx reaches the caller as is.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!request.hasRawHeader("Accept"))
        request.setRawHeader("Accept", "application/json");

    QNetworkAccessManager *manager = OpenAIClient::network();
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(verb == "GET" ? manager->get(request)
                                                                     : manager->sendCustomRequest(request, verb, body));
    auto overLimit = std::make_shared<bool>(false);
    auto *limitTimer = new QTimer(reply.get());
    limitTimer->setSingleShot(true);
    QObject::connect(limitTimer, &QTimer::timeout, reply.get(), [overLimit, target = reply.get()] {
        *overLimit = true;
        target->abort();
    });
    limitTimer->start(limit);

    const Async::Outcome outcome = co_await Async::finished(reply.get(), token);
    limitTimer->stop();
    if (outcome == Async::Outcome::cancelled)
        co_return fail(urlError(UrlErrorCode::cancelled));

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*overLimit)
        co_return fail(urlError(UrlErrorCode::timedOut,
                                QStringLiteral("transfer took longer than %1 ms").arg(limit.count())));
    if (!status.isValid() || !isHttpStatusError(error))
        co_return fail(urlError(urlErrorCodeFor(error), reply->errorString()));

    HttpAnswer answer;
    answer.status = status.toInt();
    answer.headers = reply->rawHeaderPairs();
    answer.body = reply->readAll();
    // Qt now and then reports a connection closed mid-body as a complete answer; a body shorter
    // than its announced length is a lost connection, not an answer. (A body Qt decompressed is
    // only ever longer than the length on the wire; 204 and 304 answers carry no body at all.)
    bool lengthKnown = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lengthKnown);
    const bool hasBody = answer.status != 204 && answer.status != 304 && answer.status >= 200;
    if (hasBody && lengthKnown && answer.body.size() < announced)
        co_return fail(urlError(UrlErrorCode::networkConnectionLost,
                                QStringLiteral("answer cut off after %1 of %2 bytes").arg(answer.body.size()).arg(announced)));
    co_return answer;
}

QCoro::Task<Result<HttpAnswer, Error>> sendWithOneResend(QNetworkRequest request, QByteArray body,
                                                         OpenAIClient::Settings settings, CancellationToken token)
{
    Result<HttpAnswer, Error> first = co_await transferOnce("POST", request, body, settings.transferLimit, token);
    if (!first || first->status != 429)
        co_return first;

    const milliseconds wait = OpenAIClient::retryWait(*first, settings.defaultRetryWait);
    const bool elapsed = co_await Async::sleep(wait, token);
    if (!elapsed)
        co_return fail(urlError(UrlErrorCode::cancelled));
    Result<HttpAnswer, Error> second = co_await transferOnce("POST", request, body, settings.transferLimit, token);
    co_return second;
}

QCoro::Task<std::optional<QString>> readKey(ApiKeySource source)
{
    if (!source)
        co_return std::nullopt;
    const std::optional<QString> stored = co_await source();
    if (!stored)
        co_return std::nullopt;
    co_return usableKey(*stored);
}

QCoro::Task<KeyValidationResult> checkKey(QString key, QUrl url, OpenAIClient::Settings settings,
                                          CancellationToken token)
{
    const std::optional<QString> usable = usableKey(key);
    if (!usable)
        co_return KeyValidationResult::invalid;

    QNetworkRequest request(url);
    request.setTransferTimeout(int(settings.keyCheckTimeout.count()));
    request.setRawHeader("Authorization", bearer(*usable));
    const Result<HttpAnswer, Error> answer = co_await transferOnce("GET", request, {}, settings.transferLimit, token);
    if (!answer)
        co_return KeyValidationResult::unknown;
    if (answer->status >= 200 && answer->status <= 299)
        co_return KeyValidationResult::valid;
    if (answer->status == 401 || answer->status == 403)
        co_return KeyValidationResult::invalid;
    co_return KeyValidationResult::unknown;
}

} // namespace

OpenAIClient::Settings OpenAIClient::defaultSettings()
{
    Settings settings;
    settings.baseUrl = QUrl(QString::fromUtf8(BuildInfo::apiBaseUrl));
    return settings;
}

OpenAIClient::OpenAIClient(ApiKeySource keySource, Settings settings)
    : m_keySource(std::move(keySource)), m_settings(std::move(settings))
{
}

QUrl OpenAIClient::endpointUrl(const QString &endpoint) const
{
    QUrl url = m_settings.baseUrl;
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + endpoint);
    return url;
}

QCoro::Task<std::optional<QString>> OpenAIClient::apiKey() const { return readKey(m_keySource); }

QNetworkRequest OpenAIClient::postRequest(const QString &endpoint, const QString &key) const
{
    QNetworkRequest request(endpointUrl(endpoint));
    request.setTransferTimeout(int(m_settings.requestTimeout.count()));
    request.setRawHeader("Authorization", bearer(key));
    return request;
}

QCoro::Task<Result<HttpAnswer, Error>> OpenAIClient::send(QNetworkRequest request, QByteArray body,
                                                          CancellationToken token) const
{
    return sendWithOneResend(std::move(request), std::move(body), m_settings, std::move(token));
}

QCoro::Task<KeyValidationResult> OpenAIClient::validateKey(QString key, CancellationToken token) const
{
    return checkKey(std::move(key), endpointUrl(QStringLiteral("models")), m_settings, std::move(token));
}

std::optional<double> OpenAIClient::retryAfter(const HttpAnswer &answer)
{
    const std::optional<QByteArray> header = answer.header("Retry-After");
    if (!header)
        return std::nullopt;
    qsizetype begin = 0;
    qsizetype end = header->size();
    auto isBlank = [&](qsizetype i) { return header->at(i) == ' ' || header->at(i) == '\t'; };
    while (begin < end && isBlank(begin))
        ++begin;
    while (end > begin && isBlank(end - 1))
        --end;
    const QByteArray text = header->sliced(begin, end - begin); // null-terminated copy
    if (text.isEmpty() || std::isspace(static_cast<unsigned char>(text.front())))
        return std::nullopt;

    // The user's locale may write decimals with a comma; the header never does.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    char *parsedEnd = nullptr;
    const double value = strtod_l(text.constData(), &parsedEnd, cLocale);
    if (parsedEnd != text.constData() + text.size())
        return std::nullopt;
    return value;
}

milliseconds OpenAIClient::retryWait(const HttpAnswer &answer, milliseconds fallback)
{
    const std::optional<double> seconds = retryAfter(answer);
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return fallback;
    // Rounded up to whole milliseconds so the wait is never shorter than asked.
    const double ms = std::ceil(*seconds * 1000.0);
    if (ms > double(INT_MAX))
        return fallback;
    return milliseconds(static_cast<milliseconds::rep>(ms));
}

QNetworkAccessManager *OpenAIClient::network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return manager;
}
