/*
 * Drives OpenAITranscriptionService against a FakeModelService that queues canned HTTP replies per
 * path and records each request it gets. Every transcribe() call builds a fresh service over a key
 * source that counts its reads. Tests can therefore check that the key is read once, and that the
 * key and file checks happen before anything is sent. The tests pin down the multipart upload byte
 * for byte, the mapping of HTTP statuses and transport failures onto TranscriptionError kinds, the
 * single resend after a 429, and strict decoding of the JSON answer.
 */
#include "pipeline/OpenAITranscriptionService.h"

#include "support/FakeModelService.h"
#include "support/MultipartForm.h"
#include "support/ServiceFixtures.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>

using Reply = FakeModelService::Reply;
using Kind = TranscriptionError::Kind;
using ServiceFixtures::complete;

namespace {

// Each test gets its own temporary directory holding the audio file, a fresh fake, and the key
// source left by its latest transcribe() call.
class TranscriptionServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        audioPath = dir.filePath(QStringLiteral("audio.m4a"));
        QFile file(audioPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(audio);
    }

    Result<Transcript, TranscriptionError> transcribe(std::optional<QString> storedKey = QStringLiteral("sk-test"),
                                                      QString path = {}, CancellationToken token = {})
    {
        key = ServiceFixtures::fixedKey(storedKey);
        OpenAITranscriptionService service(OpenAIClient(key.source, ServiceFixtures::fastSettings(fake)));
        return complete(service.transcribe(path.isEmpty() ? audioPath : path, token));
    }

    void expectFailure(const Result<Transcript, TranscriptionError> &result, Kind kind)
    {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, kind);
    }

    QTemporaryDir dir;
    QString audioPath;
    // The bytes start with NULs, so the length is passed explicitly. They also hold CRLF and text
    // shaped like the form's boundary, so the exact body comparison in the first test shows the
    // file is copied into the form verbatim.
    const QByteArray audio = QByteArray("\x00\x00\x00\x20" "ftypM4A \r\n--qm-boundary-\r\n\xff\xfe", 28);
    FakeModelService fake;
    ServiceFixtures::CountingKeySource key;
};

} // namespace

TEST_F(TranscriptionServiceTest, UploadsTheAudioAsOneMultipartFormAndDecodesTheSegments)
{
    fake.enqueue(QStringLiteral("audio/transcriptions"), Reply::json(200, R"({
        "task": "transcribe", "language": "english", "duration": 4.2, "text": " Hello there. Click this.",
        "segments": [
            {"id": 0, "start": 0.0, "end": 2.5, "text": " Hello there. ", "tokens": [1, 2], "avg_logprob": -0.2},
            {"id": 1, "start": 2.5, "end": 4.2, "text": "\n Click this.\t"}
        ]})"));
    const auto result = transcribe();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->text, QStringLiteral(" Hello there. Click this.")); // not trimmed
    ASSERT_EQ(result->segments.size(), 2);
    // Segment texts, unlike the full text, are trimmed of surrounding spaces, newlines and tabs.
    // Extra fields such as id, tokens and avg_logprob are ignored.
    EXPECT_EQ(result->segments[0], (TranscriptSegment{0.0, 2.5, QStringLiteral("Hello there.")}));
    EXPECT_EQ(result->segments[1], (TranscriptSegment{2.5, 4.2, QStringLiteral("Click this.")}));
    EXPECT_EQ(*key.reads, 1);

    ASSERT_EQ(fake.requests().size(), 1);
    const auto request = fake.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/audio/transcriptions");
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));

    const QByteArray contentType = request.header("Content-Type").value_or("");
    const auto boundary = MultipartForm::boundaryOf(contentType);
    ASSERT_TRUE(boundary) << contentType.toStdString();
    // A boundary is "qm-boundary-" followed by an uppercase UUID in 8-4-4-4-12 hex groups.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^qm-boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(QString::fromLatin1(*boundary))
                    .hasMatch())
        << boundary->toStdString();

    const QByteArray b = *boundary;
    // Parts come in this order: the file, named after its basename with type audio/m4a, then
    // model, response_format and timestamp_granularities[]. Each part ends in CRLF, and the final
    // delimiter adds "--".
    const QByteArray expected = "--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"file\"; filename=\"audio.m4a\"\r\n"
        "Content-Type: audio/m4a\r\n\r\n" + audio + "\r\n"
        "--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"model\"\r\n\r\nwhisper-1\r\n"
        "--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"response_format\"\r\n\r\nverbose_json\r\n"
        "--" + b + "\r\n"
        "Content-Disposition: form-data; name=\"timestamp_granularities[]\"\r\n\r\nsegment\r\n"
        "--" + b + "--\r\n";
    EXPECT_EQ(request.body, expected);
}

TEST_F(TranscriptionServiceTest, EveryCallHasItsOwnBoundary)
{
    fake.setFallback(Reply::json(200, R"({"text":""})"));
    ASSERT_TRUE(transcribe().ok());
    ASSERT_TRUE(transcribe().ok());
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2);
    // Two calls with identical inputs must still differ in Content-Type, that is, in their
    // boundary.
    EXPECT_NE(requests[0].header("Content-Type"), requests[1].header("Content-Type"));
}

TEST_F(TranscriptionServiceTest, AMissingKeyStopsBeforeTheFileIsReadOrAnythingSent)
{
    // Both an absent key and one made only of whitespace count as missing.
    for (const std::optional<QString> &stored : {std::optional<QString>(), std::optional(QStringLiteral(" \n "))}) {
        // The missing file would be a network error if it were read.
        expectFailure(transcribe(stored, dir.filePath(QStringLiteral("missing.m4a"))), Kind::missingAPIKey);
    }
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(TranscriptionServiceTest, AnUnreadableKeyringStopsWithItsOwnErrorBeforeAnythingIsSent)
{
    const Error locked(ErrorDomain::keyring, 2, QStringLiteral("collection is locked"));
    const auto source = ServiceFixtures::unreadableKey(locked);
    OpenAITranscriptionService service(OpenAIClient(source.source, ServiceFixtures::fastSettings(fake)));
    const auto result = complete(service.transcribe(dir.filePath(QStringLiteral("missing.m4a")), {}));
    expectFailure(result, Kind::apiKeyUnreadable);
    // The keyring's own error is carried through as the underlying cause.
    EXPECT_EQ(result.error().underlying, std::optional<Error>(locked));
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(TranscriptionServiceTest, AnUnreadableAudioFileIsANetworkErrorBeforeAnythingIsSent)
{
    const auto result = transcribe(QStringLiteral("sk-test"), dir.filePath(QStringLiteral("missing.m4a")));
    expectFailure(result, Kind::network);
    ASSERT_TRUE(result.error().underlying);
    // The failed file read keeps its errno, which is ENOENT for a missing file.
    EXPECT_EQ(*result.error().underlying, Error::posix(ENOENT));
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(TranscriptionServiceTest, StatusesAreClassified)
{
    // Each case lists the replies queued for one call and the whole error expected from it. A 401
    // becomes auth with neither status nor body. 403, 500 and 502 are server errors that keep the
    // status, and keep the body as text only when it is valid UTF-8; the 502 body holds an invalid
    // sequence, so it keeps none. A 429 is sent once more, and when it repeats it becomes
    // rateLimited.
    const struct
    {
        QList<Reply> replies;
        TranscriptionError error;
    } cases[] = {
        {{Reply::json(401, "{}")}, {Kind::auth, std::nullopt, 0, std::nullopt}},
        {{Reply::json(403, R"({"error":"nope"})")}, {Kind::server, std::nullopt, 403, QStringLiteral(R"({"error":"nope"})")}},
        {{Reply::raw(500, "Üpstream kaputt")}, {Kind::server, std::nullopt, 500, QStringLiteral("Üpstream kaputt")}},
        {{Reply::raw(502, QByteArray("bad \xc3\x28 bytes"))}, {Kind::server, std::nullopt, 502, std::nullopt}},
        {{Reply::json(429, "{}").withHeader("Retry-After", "0"), Reply::json(429, "{}").withHeader("Retry-After", "0")},
         {Kind::rateLimited, std::nullopt, 0, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.replies.first().status);
        for (const Reply &reply : c.replies)
            fake.enqueue(QStringLiteral("audio/transcriptions"), reply);
        // The fake keeps every request of the test, so the count is taken before each case. The
        // difference must match the number of queued replies: one send per case, and two for the
        // 429 case.
        const qsizetype before = fake.requests().size();
        const auto result = transcribe();
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error);
        EXPECT_EQ(fake.requests().size() - before, c.replies.size());
    }
}

TEST_F(TranscriptionServiceTest, ARateLimitFollowedBySuccessSucceeds)
{
    fake.enqueue(QStringLiteral("audio/transcriptions"), Reply::json(429, "{}").withHeader("Retry-After", "0"));
    fake.enqueue(QStringLiteral("audio/transcriptions"), Reply::json(200, R"({"text":"ok"})"));
    const auto result = transcribe();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->text, QStringLiteral("ok"));
    EXPECT_EQ(*key.reads, 1); // the resend does not read the key again
}

TEST_F(TranscriptionServiceTest, AnswersAreDecodedStrictly)
{
    // Each body is answered with status 200. An expected transcript means success with exactly
    // that value; none means decodeFailure with a JSON-domain underlying error. Text is required
    // and must be a string. Segments may be absent or null; otherwise they must be an array of
    // objects whose start and end are numbers and whose text is a string. Times are not checked,
    // so -1 to -2 passes, and whitespace-only text trims to empty.
    const struct
    {
        const char *body;
        std::optional<Transcript> transcript; // none: decodeFailure
    } cases[] = {
        {R"({"text":"only text"})", Transcript{{}, QStringLiteral("only text")}},
        {R"({"text":"t","segments":null})", Transcript{{}, QStringLiteral("t")}},
        {R"({"text":"t","segments":[{"start":-1,"end":-2,"text":" "}]})",
         Transcript{{{-1, -2, QString()}}, QStringLiteral("t")}},
        {R"({"text":"t","segments":[{"start":0,"text":"x"}]})", std::nullopt},
        {R"({"text":"t","segments":[{"start":"0","end":1,"text":"x"}]})", std::nullopt},
        {R"({"text":"t","segments":[{"start":0,"end":1,"text":null}]})", std::nullopt},
        {R"({"text":"t","segments":{}})", std::nullopt},
        {R"({"text":"t","segments":[1]})", std::nullopt},
        {R"({"segments":[]})", std::nullopt},
        {R"({"text":5})", std::nullopt},
        {R"(["text"])", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        fake.enqueue(QStringLiteral("audio/transcriptions"), Reply::json(200, c.body));
        const auto result = transcribe();
        if (c.transcript) {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(*result, *c.transcript);
        } else {
            expectFailure(result, Kind::decodeFailure);
            ASSERT_TRUE(result.error().underlying);
            EXPECT_EQ(result.error().underlying->domain(), ErrorDomain::json);
        }
    }
}

TEST_F(TranscriptionServiceTest, TransportFailuresAndCancellationAreNetworkErrors)
{
    // A 200 whose body is cut short surfaces as a lost connection, not as a decode failure.
    fake.enqueue(QStringLiteral("audio/transcriptions"), Reply::truncated(200, R"({"text":"cut off"})", 5));
    auto result = transcribe();
    expectFailure(result, Kind::network);
    ASSERT_TRUE(result.error().underlying);
    EXPECT_EQ(result.error().underlying->domain(), ErrorDomain::url);
    EXPECT_EQ(result.error().underlying->code(), int(UrlErrorCode::networkConnectionLost));

    fake.enqueue(QStringLiteral("audio/transcriptions"), Reply::silence());
    CancellationToken token;
    // The fake never answers this request, and the token is cancelled from the requestReceived
    // signal, so the cancellation hits a request already in flight. The lambda holds a copy of the
    // token, so the test relies on copies sharing their cancelled state.
    QObject::connect(&fake, &FakeModelService::requestReceived, &fake, [token] { token.cancel(); });
    result = transcribe(QStringLiteral("sk-test"), {}, token);
    expectFailure(result, Kind::network);
    ASSERT_TRUE(result.error().underlying);
    EXPECT_EQ(result.error().underlying->code(), int(UrlErrorCode::cancelled));
}
