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

#include <algorithm>
#include <cctype>
#include <cstring>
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

// Decimal seconds only: digits with an optional sign, fraction and exponent. The C library would
// also take hexadecimal ("0x10"), "inf" and "nan", which no server means as a wait.
bool isDecimalNumber(QByteArrayView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    qsizetype mantissa = digits();
    if (i < n && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

QByteArray bearer(const QString &key) { return QByteArrayLiteral("Bearer ") + key.toUtf8(); }

// Any answer that carries an HTTP status is an answer, whatever error Qt derives from the status
// (400 and 418 arrive as ProtocolInvalidOperationError). Qt's network-layer errors (below 200:
// connection closed, timeout, abort) and a garbled answer (ProtocolFailure) are not, even when a
// status line had already arrived: the body is then incomplete. (ContentReSendError comes with a
// status only after a whole 307 or 308 answer, which Qt readies a resend for even when redirects
// are not followed; a resend after a lost connection has cleared the status first.)
bool isHttpAnswer(QNetworkReply::NetworkError error)
{
    using E = QNetworkReply::NetworkError;
    return error == E::NoError || (error >= E::ContentAccessDenied && error != E::ProtocolFailure);
}

// A request body Qt may read once. Qt silently resends a request on a fresh connection when the
// first one broke before a whole answer arrived; the service may have received (and billed) the
// first copy, so a body that was read is never rewound and Qt reports ContentReSendError instead.
class OneShotBody final : public QIODevice
{
public:
    explicit OneShotBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }

    qint64 size() const override { return m_bytes.size(); }
    bool seek(qint64 position) override
    {
        if (m_handedOut && position < pos())
            return false;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_bytes.size() - pos());
        if (n <= 0)
            return n == 0 ? 0 : -1;
        std::memcpy(data, m_bytes.constData() + pos(), size_t(n));
        m_handedOut = true;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    bool m_handedOut = false;
};

// One request, no resend: the HTTP answer, or the url error for why none arrived. The idle timeout
// is the request's own transfer timeout; the whole-transfer limit is a timer that aborts the reply
// under a flag, so both are told apart from the caller's cancel. An answer longer than
// maxBytes is aborted as it arrives, so it never fills memory.
QCoro::Task<Result<HttpAnswer, Error>> transferOnce(QByteArray verb, QNetworkRequest request, QByteArray body,
                                                    milliseconds limit, qint64 maxBytes, CancellationToken token)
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
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    if (verb == "GET") {
        reply.reset(manager->get(request));
    } else {
        auto *device = new OneShotBody(std::move(body));
        reply.reset(manager->sendCustomRequest(request, verb, device));
        device->setParent(reply.get()); // read by Qt until the reply is gone
    }
    auto overLimit = std::make_shared<bool>(false);
    auto *limitTimer = new QTimer(reply.get());
    limitTimer->setSingleShot(true);
    QObject::connect(limitTimer, &QTimer::timeout, reply.get(), [overLimit, target = reply.get()] {
        *overLimit = true;
        target->abort();
    });
    limitTimer->start(limit);
    auto tooLarge = std::make_shared<bool>(false);
    auto checkSize = [tooLarge, maxBytes, target = reply.get()](qint64 received, qint64 total) {
        if (!*tooLarge && (received > maxBytes || total > maxBytes)) {
            *tooLarge = true;
            target->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(), checkSize);

    QNetworkReply *const answering = reply.get();
    const Async::Outcome outcome = co_await Async::finished(answering, token);
    limitTimer->stop();
    if (outcome == Async::Outcome::cancelled)
        co_return fail(urlError(UrlErrorCode::cancelled));

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*overLimit)
        co_return fail(urlError(UrlErrorCode::timedOut,
                                QStringLiteral("transfer took longer than %1 ms").arg(limit.count())));
    if (*tooLarge || reply->bytesAvailable() > maxBytes)
        co_return fail(urlError(UrlErrorCode::dataLengthExceedsMaximum,
                                QStringLiteral("answer longer than %1 bytes").arg(maxBytes)));
    if (!status.isValid() || !isHttpAnswer(error))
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
    const QByteArray verb = "POST";
    Result<HttpAnswer, Error> first = co_await transferOnce(verb, request, body, settings.transferLimit, settings.maxAnswerBytes, token);
    if (!first || first->status != 429)
        co_return first;

    const milliseconds wait = OpenAIClient::retryWait(*first, settings.defaultRetryWait);
    const bool elapsed = co_await Async::sleep(wait, token);
    if (!elapsed)
        co_return fail(urlError(UrlErrorCode::cancelled));
    Result<HttpAnswer, Error> second = co_await transferOnce(verb, request, body, settings.transferLimit, settings.maxAnswerBytes, token);
    co_return second;
}

QCoro::Task<Result<std::optional<QString>, Error>> readKey(ApiKeySource source)
{
    if (!source)
        co_return std::optional<QString>();
    const Result<std::optional<QString>, Error> stored = co_await source();
    if (!stored)
        co_return fail(stored.error());
    if (!*stored)
        co_return std::optional<QString>();
    co_return usableKey(**stored);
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
    const QByteArray verb = "GET";
    const QByteArray noBody;
    const Result<HttpAnswer, Error> answer =
        co_await transferOnce(verb, request, noBody, settings.transferLimit, settings.maxAnswerBytes, token);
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

QCoro::Task<Result<std::optional<QString>, Error>> OpenAIClient::apiKey() const { return readKey(m_keySource); }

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
    if (!isDecimalNumber(text))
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
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > double(maxRetryAfter.count()))
        return fallback;
    // Rounded up to whole milliseconds so the wait is never shorter than asked.
    return milliseconds(static_cast<milliseconds::rep>(std::ceil(*seconds * 1000.0)));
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
