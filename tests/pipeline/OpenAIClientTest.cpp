/*
 * Exercises the HTTP client for the model service against an in-process fake. It covers
 * Retry-After parsing and the wait derived from it, the mapping of Qt reply errors to URL error
 * codes, endpoint URL building, reading the API key, sending requests and the separate key check.
 * The fixture builds each client from a counting key source and fast settings aimed at its fake.
 * post() prepares a chat/completions request with postRequest and runs send() to completion. Send
 * tests queue replies per endpoint on the fake beforehand, then inspect both the result and the
 * requests the fake recorded, which is how resends, cancellations or followed redirects would
 * show.
 */
#include "pipeline/NetworkErrorMapping.h"
#include "pipeline/OpenAIClient.h"

#include "support/FakeModelService.h"
#include "support/ServiceFixtures.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace std::chrono_literals;
using Reply = FakeModelService::Reply;
using ServiceFixtures::complete;

namespace {

// Builds a bare 429 answer and adds the header only for a present value, so std::nullopt models a
// missing header while an empty QByteArray models a header whose value is empty.
HttpAnswer answerWithRetryAfter(std::optional<QByteArray> value)
{
    HttpAnswer answer;
    answer.status = 429;
    if (value)
        answer.headers.append({"retry-after", *value}); // lookup ignores letter case
    return answer;
}

class OpenAIClientTest : public ::testing::Test
{
protected:
    // Every client made here shares the fixture's counting key source, so tests can check through
    // key.reads whether a call looked up the stored key.
    OpenAIClient client(OpenAIClient::Settings settings) const { return OpenAIClient(key.source, settings); }
    OpenAIClient client() const { return client(ServiceFixtures::fastSettings(service)); }

    // Content-Type is set on the request here before sending; complete() drives the task returned
    // by send to its result, and the token is handed to send as given.
    Result<HttpAnswer, Error> post(const OpenAIClient &c, QByteArray body = "{}", CancellationToken token = {})
    {
        QNetworkRequest request = c.postRequest(QStringLiteral("chat/completions"), QStringLiteral("sk-test"));
        request.setRawHeader("Content-Type", "application/json");
        return complete(c.send(request, body, token));
    }
    Result<HttpAnswer, Error> post(QByteArray body = "{}", CancellationToken token = {})
    {
        return post(client(), std::move(body), std::move(token));
    }

    // ASSERT_FALSE returns only from this helper, so a caller's later checks still run after a
    // failure here; the description is streamed so a mismatched domain or code shows the error
    // text.
    static void expectUrlError(const Result<HttpAnswer, Error> &result, UrlErrorCode code)
    {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().domain(), ErrorDomain::url) << result.error().description().toStdString();
        EXPECT_EQ(result.error().code(), int(code)) << result.error().description().toStdString();
    }

    FakeModelService service;
    ServiceFixtures::CountingKeySource key = ServiceFixtures::fixedKey(QStringLiteral("sk-test"));
};

} // namespace

// retryAfter reads the header as seconds. Surrounding spaces and tabs are dropped but newlines are
// not, and an optional sign, fraction and exponent are allowed. Anything else in the text (units,
// a comma, an HTTP date, hex, inf or nan words) makes the result absent. A negative value such as
// -1 still parses; rejecting it is left to retryWait.
TEST(OpenAIClientRetryAfterTest, ParsesTheWholeTextAsOneCLocaleNumber)
{
    const struct
    {
        std::optional<QByteArray> header;
        std::optional<double> seconds;
    } cases[] = {
        {"3", 3},     {"1.5", 1.5},   {"2e1", 20}, {" \t 7 \t", 7}, {"0", 0},
        {"-1", -1},   {std::nullopt, std::nullopt},
        {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
        {"3 s", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
        {"\n3", std::nullopt}, // newlines are not trimmed
        {"3\n", std::nullopt},  {"1,5", std::nullopt},
        // Decimal only: what the C library reads beyond that is no wait a server means.
        {"0x10", std::nullopt}, {"0X1p4", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
        {"infinity", std::nullopt}, {".", std::nullopt}, {"1e", std::nullopt}, {"e3", std::nullopt},
        {".5", 0.5}, {"5.", 5}, {"+2", 2}, {"1E+1", 10},
    };
    for (const auto &c : cases) {
        // The trace names the header text, or <absent> for a missing header, in each failing
        // expectation.
        SCOPED_TRACE(c.header.value_or("<absent>").toStdString());
        EXPECT_EQ(OpenAIClient::retryAfter(answerWithRetryAfter(c.header)), c.seconds);
    }
}

// retryWait turns seconds into whole milliseconds rounding up, so 0.0001 s (0.1 ms) becomes 1 ms.
// It keeps only waits from 0 to 60 s inclusive: 60 gives 60000 ms, while 60.001 would be 60001 ms
// and falls back to the default passed in, as do negative, non-finite and unparsable values.
TEST(OpenAIClientRetryAfterTest, UnusableWaitsFallBackToTheDefault)
{
    const struct
    {
        std::optional<QByteArray> header;
        std::chrono::milliseconds wait;
    } cases[] = {
        {"3", 3000ms},  {"1.5", 1500ms}, {"0", 0ms}, {"0.0001", 1ms}, // rounded up, never shorter
        {"60", 60000ms},
        {std::nullopt, 2000ms}, {"soon", 2000ms}, {"0x10", 2000ms},
        {"60.001", 2000ms}, {"120", 2000ms}, {"3600", 2000ms}, // above a minute counts as absent
        {"-1", 2000ms}, {"-0.5", 2000ms}, {"inf", 2000ms}, {"nan", 2000ms},
        {"1e300", 2000ms},    // far beyond 2^64 nanoseconds
        {"3000000", 2000ms},  // 34 days: longer than one timer can wait
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header.value_or("<absent>").toStdString());
        EXPECT_EQ(OpenAIClient::retryWait(answerWithRetryAfter(c.header), 2000ms), c.wait);
    }
}

// Proxy failures fold into the same codes as their direct counterparts; for example
// ProxyNotFoundError and HostNotFoundError both give cannotFindHost, so code that checks the URL
// code treats them alike.
TEST(NetworkErrorMappingTest, ReplyErrorsMapToTheUrlCodesTheClassificationKnows)
{
    using E = QNetworkReply::NetworkError;
    const struct
    {
        E error;
        UrlErrorCode code;
    } cases[] = {
        {E::ConnectionRefusedError, UrlErrorCode::cannotConnectToHost},
        {E::RemoteHostClosedError, UrlErrorCode::networkConnectionLost},
        {E::HostNotFoundError, UrlErrorCode::cannotFindHost},
        {E::TimeoutError, UrlErrorCode::timedOut},
        {E::OperationCanceledError, UrlErrorCode::timedOut}, // a user's cancel never reaches the mapping
        {E::SslHandshakeFailedError, UrlErrorCode::secureConnectionFailed},
        {E::TemporaryNetworkFailureError, UrlErrorCode::notConnectedToInternet},
        {E::NetworkSessionFailedError, UrlErrorCode::notConnectedToInternet},
        {E::BackgroundRequestNotAllowedError, UrlErrorCode::dataNotAllowed},
        {E::TooManyRedirectsError, UrlErrorCode::httpTooManyRedirects},
        {E::InsecureRedirectError, UrlErrorCode::unsupportedURL},
        {E::ProxyConnectionRefusedError, UrlErrorCode::cannotConnectToHost},
        {E::ProxyNotFoundError, UrlErrorCode::cannotFindHost},
        {E::ProxyTimeoutError, UrlErrorCode::timedOut},
        {E::ProxyAuthenticationRequiredError, UrlErrorCode::userAuthenticationRequired},
        {E::ProtocolFailure, UrlErrorCode::cannotParseResponse},
        {E::ProtocolUnknownError, UrlErrorCode::unsupportedURL},
        {E::ContentNotFoundError, UrlErrorCode::badServerResponse},
        {E::ServiceUnavailableError, UrlErrorCode::badServerResponse},
        // Every failure to connect counts as one, whatever Qt calls the reason.
        {E::UnknownNetworkError, UrlErrorCode::cannotConnectToHost},
        {E::UnknownProxyError, UrlErrorCode::cannotConnectToHost},
        {E::ContentReSendError, UrlErrorCode::networkConnectionLost},
        {E::ProtocolInvalidOperationError, UrlErrorCode::badServerResponse},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.error));
        EXPECT_EQ(urlErrorCodeFor(c.error), c.code);
    }
}

// endpointUrl must keep the base path's last segment either way. Standard relative resolution of
// audio/transcriptions against .../v1 would replace v1, so both the slashless and the slash-ended
// base have to give .../v1/<endpoint>.
TEST_F(OpenAIClientTest, EndpointsAreAppendedToTheBaseUrlWithOrWithoutTrailingSlash)
{
    OpenAIClient::Settings settings;
    settings.baseUrl = QUrl(QStringLiteral("https://api.example.test/v1"));
    // An empty key source is enough here, since building a URL reads no key.
    EXPECT_EQ(OpenAIClient({}, settings).endpointUrl(QStringLiteral("audio/transcriptions")),
              QUrl(QStringLiteral("https://api.example.test/v1/audio/transcriptions")));
    settings.baseUrl = QUrl(QStringLiteral("https://api.example.test/v1/"));
    EXPECT_EQ(OpenAIClient({}, settings).endpointUrl(QStringLiteral("models")),
              QUrl(QStringLiteral("https://api.example.test/v1/models")));
}

// apiKey reads the source on every call and trims both ends, Unicode whitespace included, such as
// no-break space and U+0085. It gives no key when nothing is left, or when a control or
// line-separator character such as tab, CR LF, U+2028 or NUL remains inside, because such a key
// would be written into an Authorization header.
TEST_F(OpenAIClientTest, ApiKeyIsReadAnewTrimmedAndRefusedWhenItCouldBreakAHeader)
{
    const struct
    {
        std::optional<QString> stored;
        std::optional<QString> key;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral(" \n\t\r\n\u2028 "), std::nullopt},
        {QStringLiteral("sk-abc\n"), QStringLiteral("sk-abc")},
        {QStringLiteral("\u00a0 sk-abc \u0085"), QStringLiteral("sk-abc")},
        {QStringLiteral("sk-abc\r\nX-Injected: 1"), std::nullopt},
        {QStringLiteral("sk-a\tbc"), std::nullopt},
        {QStringLiteral("sk-a\u2028bc"), std::nullopt},
        {QStringLiteral("sk-a\u0000bc"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        const auto source = ServiceFixtures::fixedKey(c.stored);
        const OpenAIClient reader(source.source, ServiceFixtures::fastSettings(service));
        EXPECT_EQ(complete(reader.apiKey()).value(), c.key);
        EXPECT_EQ(complete(reader.apiKey()).value(), c.key);
        // Two reads per fresh source show that the key is not cached between calls.
        EXPECT_EQ(*source.reads, 2);
    }
    // A client built with no source reports no key rather than an error.
    EXPECT_EQ(complete(OpenAIClient({}, ServiceFixtures::fastSettings(service)).apiKey()).value(), std::nullopt);

    // A keyring that cannot be read is not a missing key: its error comes through.
    const Error locked(ErrorDomain::keyring, 2, QStringLiteral("locked"));
    const OpenAIClient lockedReader(
        [locked]() -> QCoro::Task<Result<std::optional<QString>, Error>> { co_return fail(locked); },
        ServiceFixtures::fastSettings(service));
    const auto unreadable = complete(lockedReader.apiKey());
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error(), locked);
}

// Any status, here 503, comes back as an ok result carrying status, body and headers; header
// lookup ignores case, as x-trace finds X-Trace. The client adds Accept and Authorization itself.
TEST_F(OpenAIClientTest, SendsOnceAndAnswersAnyStatusWithHeadersAndBody)
{
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(503, "down").withHeader("X-Trace", "7"));
    const auto result = post("{\"a\":1}");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, 503);
    EXPECT_EQ(result->body, "down");
    EXPECT_EQ(result->header("x-trace"), QByteArray("7"));

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1); // no retry for 5xx
    const auto &request = requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.body, "{\"a\":1}");
}

// The Retry-After value " 0.3 " is trimmed and read as 300 ms, so the resend may reach the fake no
// earlier than 300 ms after the first request, and it carries the identical body, Authorization
// and Content-Type.
TEST_F(OpenAIClientTest, RateLimitIsWaitedOutAndTheSameRequestSentOnceMore)
{
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(429, "slow down").withHeader("Retry-After", " 0.3 "));
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, "fine"));
    const auto result = post("body bytes");
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, "fine");

    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_GE(requests[1].receivedAtMs - requests[0].receivedAtMs, 300);
    EXPECT_EQ(requests[1].body, requests[0].body);
    EXPECT_EQ(requests[1].header("Authorization"), requests[0].header("Authorization"));
    EXPECT_EQ(requests[1].header("Content-Type"), requests[0].header("Content-Type"));
}

TEST_F(OpenAIClientTest, RateLimitWithoutUsableRetryAfterWaitsTheDefault)
{
    // Each header here is unusable (absent, an HTTP date, negative, too large for a double), so
    // the wait falls back to defaultRetryWait, lowered to 250 ms to keep the test short; for an
    // empty QByteArray no header is added at all.
    for (const QByteArray &header : {QByteArray(), QByteArray("Wed, 21 Oct 2026 07:28:00 GMT"), QByteArray("-5"),
                                    QByteArray("1e400")}) {
        SCOPED_TRACE(header.toStdString());
        // A fresh fake per header keeps queued replies and recorded requests from leaking into the
        // next case.
        FakeModelService fresh;
        Reply limited = Reply::json(429, "{}");
        if (!header.isEmpty())
            limited.withHeader("Retry-After", header);
        fresh.enqueue(QStringLiteral("chat/completions"), limited);
        fresh.enqueue(QStringLiteral("chat/completions"), Reply::json(200, "{}"));
        OpenAIClient::Settings settings = ServiceFixtures::fastSettings(fresh);
        settings.defaultRetryWait = 250ms;
        const auto result = post(client(settings));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result->status, 200);
        const auto requests = fresh.requests();
        ASSERT_EQ(requests.size(), 2);
        EXPECT_GE(requests[1].receivedAtMs - requests[0].receivedAtMs, 250);
    }
}

// Only one rate-limit resend happens: the second 429 is returned as an ordinary answer with its
// own body, and the queued 200 is never requested.
TEST_F(OpenAIClientTest, ASecondRateLimitIsReturnedUnchangedWithNoThirdAttempt)
{
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(429, "first").withHeader("Retry-After", "0"));
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(429, "second").withHeader("Retry-After", "0"));
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, "third"));
    const auto result = post();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, 429);
    EXPECT_EQ(result->body, "second");
    EXPECT_EQ(service.requests().size(), 2);
}

// The first request is answered with a 60 s wait, and 100 ms after it arrives a timer cancels the
// token. The send must then end with cancelled, well inside 30 s and with no resend.
TEST_F(OpenAIClientTest, CancellingDuringTheRateLimitWaitEndsTheSendWithoutResend)
{
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(429, "{}").withHeader("Retry-After", "60"));
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, "{}"));
    CancellationToken token;
    // The lambdas capture copies of the token, and the test relies on every copy sharing one
    // cancellation state; using &service as context drops the connection when the fake is
    // destroyed.
    QObject::connect(&service, &FakeModelService::requestReceived, &service,
                     [token] { QTimer::singleShot(100ms, [token] { token.cancel(); }); });
    QElapsedTimer clock;
    clock.start();
    const auto result = post("{}", token);
    expectUrlError(result, UrlErrorCode::cancelled);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(service.requests().size(), 1);
}

// A reply that never comes keeps the transfer open, so here cancelling is what has to end it, with
// the code cancelled.
TEST_F(OpenAIClientTest, CancellingWhileSendingAbortsTheTransfer)
{
    service.enqueue(QStringLiteral("chat/completions"), Reply::silence());
    CancellationToken token;
    QObject::connect(&service, &FakeModelService::requestReceived, &service, [token] { token.cancel(); });
    expectUrlError(post("{}", token), UrlErrorCode::cancelled);

    // A token already cancelled stops send before anything goes out; the count of 1 is the request
    // from the first half.
    CancellationToken already;
    already.cancel();
    expectUrlError(post("{}", already), UrlErrorCode::cancelled);
    EXPECT_EQ(service.requests().size(), 1); // nothing sent for a token cancelled beforehand
}

// requestTimeout acts on silence: with no bytes for 200 ms the reply fails as timedOut.
TEST_F(OpenAIClientTest, SilenceLongerThanTheIdleTimeoutIsATimeout)
{
    service.enqueue(QStringLiteral("chat/completions"), Reply::silence());
    OpenAIClient::Settings settings = ServiceFixtures::fastSettings(service);
    settings.requestTimeout = 200ms;
    expectUrlError(post(client(settings)), UrlErrorCode::timedOut);
}

// The drip keeps data arriving, so the 1000 ms idle timeout never fires. The 300 ms transferLimit
// still caps the whole exchange and ends it as timedOut, with a detail that tells it apart from an
// idle timeout.
TEST_F(OpenAIClientTest, ATransferLongerThanTheWholeLimitIsATimeoutEvenWhileDataFlows)
{
    service.enqueue(QStringLiteral("chat/completions"), Reply::drip(200, QByteArray(200, 'x'), 20ms));
    OpenAIClient::Settings settings = ServiceFixtures::fastSettings(service);
    settings.requestTimeout = 1000ms;
    settings.transferLimit = 300ms;
    const auto result = post(client(settings));
    expectUrlError(result, UrlErrorCode::timedOut);
    EXPECT_TRUE(result.error().detail().contains(QStringLiteral("longer than")));
}

// A refused port, a body cut short, a closed connection and a host that cannot resolve each end as
// a URL-domain error instead of an answer.
TEST_F(OpenAIClientTest, TransportFailuresBecomeUrlErrors)
{
    OpenAIClient::Settings refused = ServiceFixtures::fastSettings(service);
    refused.baseUrl = ServiceFixtures::refusingBaseUrl();
    expectUrlError(post(client(refused)), UrlErrorCode::cannotConnectToHost);

    service.enqueue(QStringLiteral("chat/completions"), Reply::truncated(200, QByteArray(100, 'x'), 10));
    expectUrlError(post(), UrlErrorCode::networkConnectionLost);

    // The fallback answers every request that finds nothing queued, here by closing the
    // connection.
    service.setFallback(Reply::hangUp());
    expectUrlError(post(), UrlErrorCode::networkConnectionLost);

    OpenAIClient::Settings unknownHost = ServiceFixtures::fastSettings(service);
    unknownHost.baseUrl = QUrl(QStringLiteral("https://no-such-host.invalid/v1"));
    unknownHost.requestTimeout = 60s; // a machine without a reachable resolver answers slowly
    // .invalid is a reserved name that never resolves, so the error is cannotFindHost once the
    // resolver gives up.
    expectUrlError(post(client(unknownHost)), UrlErrorCode::cannotFindHost);
}

TEST_F(OpenAIClientTest, AnyAnswerWithAStatusIsAnHttpAnswerWhateverQtCallsIt)
{
    // Qt reports 400 and 418 as ProtocolInvalidOperationError, others as content or server errors.
    for (const int status : {400, 405, 409, 413, 418, 422, 451, 501, 599}) {
        SCOPED_TRACE(status);
        service.enqueue(QStringLiteral("chat/completions"), Reply::json(status, R"({"error":"why"})"));
        // Each reply is queued just before its post, so the fake's per-endpoint queue holds
        // exactly the one answer this status expects.
        const auto result = post();
        ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
        EXPECT_EQ(result->status, status);
        EXPECT_EQ(result->body, R"({"error":"why"})");
    }
}

TEST_F(OpenAIClientTest, ABodyGoesOutOnceEvenWhenTheAnswerIsLostOrGarbled)
{
    // An upload of 204800 bytes lets each case check that the fake received the whole body exactly
    // once.
    const QByteArray upload(200 * 1024, 'a');
    const struct
    {
        const char *name;
        Reply reply;
    } cases[] = {
        {"hang-up", Reply::hangUp()},
        {"cut off", Reply::truncated(200, QByteArray(1000, 'x'), 10)},
        {"not HTTP", Reply::garbage("SSH-2.0-OpenSSH_9.2\r\n")},
        {"garbled status line", Reply::garbage("HTTP/1.1 2x0 ???\r\n\r\n")},
        {"garbled headers", Reply::garbage("HTTP/1.1 200 OK\r\nContent-Length: ten\r\n\r\n{}")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake per case is needed because its fallback reply would otherwise answer the
        // next case's request too, and counts would add up.
        FakeModelService fresh;
        fresh.setFallback(c.reply);
        const auto result = post(client(ServiceFixtures::fastSettings(fresh)), upload);
        QTest::qWait(300); // a resend would arrive by now
        const auto requests = fresh.requests();
        ASSERT_EQ(requests.size(), 1) << "the upload was sent again";
        EXPECT_EQ(requests.first().body.size(), upload.size());
        // A failed result is acceptable for these replies; only an ok one is checked further.
        if (!result.ok())
            continue;
        EXPECT_EQ(result->status, 200) << "only a well-formed answer may count"; // Qt's lenient parsing
    }
}

// maxAnswerBytes is inclusive: a 4096-byte body fits a 4096 limit, while 65536 bytes fail with
// dataLengthExceedsMaximum whether the status is 200 or 500.
TEST_F(OpenAIClientTest, AnAnswerLongerThanTheLimitFailsAsItArrives)
{
    OpenAIClient::Settings settings = ServiceFixtures::fastSettings(service);
    settings.maxAnswerBytes = 4096;
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, QByteArray(4096, 'x')));
    const auto fits = post(client(settings));
    ASSERT_TRUE(fits.ok());
    EXPECT_EQ(fits->body.size(), 4096);

    service.enqueue(QStringLiteral("chat/completions"), Reply::json(200, QByteArray(64 * 1024, 'x')));
    expectUrlError(post(client(settings)), UrlErrorCode::dataLengthExceedsMaximum);
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(500, QByteArray(64 * 1024, 'x')));
    expectUrlError(post(client(settings)), UrlErrorCode::dataLengthExceedsMaximum);
    // Announced too long but sent slowly: refused before it has all arrived.
    service.enqueue(QStringLiteral("chat/completions"), Reply::drip(200, QByteArray(64 * 1024, 'x'), 50ms));
    QElapsedTimer clock;
    clock.start();
    expectUrlError(post(client(settings)), UrlErrorCode::dataLengthExceedsMaximum);
    EXPECT_LT(clock.elapsed(), 5000);
}

// Redirect statuses come back as plain answers. Neither the absolute Location pointing to another
// fake nor the relative ones are followed, so three posts make exactly three requests to this
// fake.
TEST_F(OpenAIClientTest, RedirectsAreAnsweredAsTheyAreAndNeverFollowed)
{
    FakeModelService elsewhere;
    service.enqueue(QStringLiteral("chat/completions"),
                    Reply::json(307, "").withHeader("Location", elsewhere.url(QStringLiteral("/v1/chat/completions")).toEncoded()));
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(308, "").withHeader("Location", "/v1/moved"));
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(302, "").withHeader("Location", "/v1/moved"));
    // Each post takes the next queued reply in order: 307, 308, then 302.
    for (const int status : {307, 308, 302}) {
        const auto result = post();
        ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
        EXPECT_EQ(result->status, status);
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty()); // the key never went to another origin
    EXPECT_TRUE(service.requests(QStringLiteral("moved")).isEmpty());
    EXPECT_EQ(service.requests().size(), 3);
}

// Plain http to a host other than this machine is refused with unsupportedURL before sending, and
// the key check reports unknown rather than invalid for the same setting.
TEST_F(OpenAIClientTest, PlainHttpIsRefusedExceptToThisMachine)
{
    OpenAIClient::Settings settings = ServiceFixtures::fastSettings(service);
    settings.baseUrl = QUrl(QStringLiteral("http://api.example.test/v1"));
    expectUrlError(post(client(settings)), UrlErrorCode::unsupportedURL);
    EXPECT_EQ(complete(client(settings).validateKey(QStringLiteral("sk-test"))), KeyValidationResult::unknown);
}

// validateKey uses the typed key, trimmed: "  sk-typed\n" goes out as Bearer sk-typed on a GET to
// /v1/models with no body and no Content-Type.
TEST_F(OpenAIClientTest, KeyCheckSendsOneGetWithTheTrimmedKey)
{
    service.enqueue(QStringLiteral("models"), Reply::json(200, R"({"data":[]})"));
    EXPECT_EQ(complete(client().validateKey(QStringLiteral("  sk-typed\n"))), KeyValidationResult::valid);
    const auto requests = service.requests();
    ASSERT_EQ(requests.size(), 1);
    const auto &request = requests.first();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/v1/models");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-typed"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    EXPECT_FALSE(request.header("Content-Type"));
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_EQ(*key.reads, 0); // the stored key plays no part
}

// Any 2xx means valid, 401 and 403 mean invalid, and any other status means unknown; because the
// 429 is not waited out, seven cases make exactly seven requests.
TEST_F(OpenAIClientTest, KeyCheckAnswersByStatus)
{
    const struct
    {
        int status;
        KeyValidationResult result;
    } cases[] = {
        {200, KeyValidationResult::valid},   {204, KeyValidationResult::valid},
        {401, KeyValidationResult::invalid}, {403, KeyValidationResult::invalid},
        {429, KeyValidationResult::unknown}, {500, KeyValidationResult::unknown},
        {404, KeyValidationResult::unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        service.enqueue(QStringLiteral("models"), Reply::json(c.status, "{}").withHeader("Retry-After", "0"));
        EXPECT_EQ(complete(client().validateKey(QStringLiteral("sk-typed"))), c.result);
    }
    EXPECT_EQ(service.requests().size(), std::size(cases)); // a 429 is not waited out

    // A challenge Qt would answer with credentials it does not have still ends as a plain 401.
    service.enqueue(QStringLiteral("models"), Reply::json(401, "{}").withHeader("WWW-Authenticate", "Basic realm=\"api\""));
    EXPECT_EQ(complete(client().validateKey(QStringLiteral("sk-typed"))), KeyValidationResult::invalid);
    // A chat request meeting the same kind of challenge also comes back as the 401 answer itself.
    service.enqueue(QStringLiteral("chat/completions"), Reply::json(401, "{}").withHeader("WWW-Authenticate", "Bearer"));
    const auto answer = post();
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(answer->status, 401);
}

// Keys that are empty, blank or hold control characters (CR LF, BEL) are judged invalid locally,
// so none of them produces a request.
TEST_F(OpenAIClientTest, KeyCheckRefusesUnusableKeysWithoutARequest)
{
    for (const QString &typed : {QString(), QStringLiteral(" \n\t "), QStringLiteral("sk-a\r\nHost: evil"),
                                QStringLiteral("sk-\u0007")}) {
        EXPECT_EQ(complete(client().validateKey(typed)), KeyValidationResult::invalid);
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

// keyCheckTimeout governs the key check on its own: a silent reply fails after 200 ms despite the
// 60 s requestTimeout. Like a refused connection or a cancelled token, this gives unknown instead
// of invalid.
TEST_F(OpenAIClientTest, KeyCheckIsUnknownWhenTheServiceCannotBeReached)
{
    service.enqueue(QStringLiteral("models"), Reply::silence());
    OpenAIClient::Settings settings = ServiceFixtures::fastSettings(service);
    settings.keyCheckTimeout = 200ms;
    settings.requestTimeout = 60s; // the key check has its own, shorter timeout
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(complete(client(settings).validateKey(QStringLiteral("sk-typed"))), KeyValidationResult::unknown);
    EXPECT_LT(clock.elapsed(), 30000);

    settings.baseUrl = ServiceFixtures::refusingBaseUrl();
    EXPECT_EQ(complete(client(settings).validateKey(QStringLiteral("sk-typed"))), KeyValidationResult::unknown);

    CancellationToken cancelled;
    cancelled.cancel();
    EXPECT_EQ(complete(client().validateKey(QStringLiteral("sk-typed"), cancelled)), KeyValidationResult::unknown);
}
