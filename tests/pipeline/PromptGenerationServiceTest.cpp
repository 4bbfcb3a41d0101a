/*
 * Tests the service that sends a timeline of speech segments and frame images, together with a
 * system prompt, as one chat/completions request, then decodes the reply into prompt text and
 * token usage. SetUp writes a tiny image file into a temporary directory. For each call,
 * generate() builds a fresh counting key source, client and service against the fake and runs
 * generatePrompt to completion. Checks cover the exact request body, the order of failures (key
 * before files before sending), strict decoding of answers, and how statuses map to
 * PromptGenerationError kinds. A separate test pins the fixed system prompt text.
 */
#include "pipeline/OpenAIPromptGenerationService.h"
#include "pipeline/SystemPrompt.h"

#include "support/FakeModelService.h"
#include "support/Listed.h"
#include "support/ServiceFixtures.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using Reply = FakeModelService::Reply;
using Kind = PromptGenerationError::Kind;
using ServiceFixtures::complete;

namespace {

// The content argument is pasted in as raw JSON, so cases can pass strings, null or a number.
// extra follows the choices array and by default adds model and usage, while an empty extra leaves
// both out.
QByteArray chatAnswer(const char *content, const char *extra = R"(,"model":"gpt-4o-2024-08-06","usage":{"prompt_tokens":1200,"completion_tokens":34,"total_tokens":1234})")
{
    return QByteArray(R"({"id":"chatcmpl-1","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":)")
        + content + R"(},"finish_reason":"stop"}])" + extra + "}";
}

class PromptGenerationServiceTest : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, so no test runs without its frame file on disk.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        framePath = dir.filePath(QStringLiteral("frame_0001.jpg"));
        QFile file(framePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg);
    }

    // Replacing key on each call restarts its read count; the service and its client live only for
    // this call.
    Result<PromptGenerationResult, PromptGenerationError> generate(const QList<TimelineItem> &timeline,
                                                                   std::optional<QString> storedKey = QStringLiteral("sk-test"),
                                                                   QString systemPrompt = QStringLiteral("SYS"),
                                                                   CancellationToken token = {})
    {
        key = ServiceFixtures::fixedKey(storedKey);
        OpenAIPromptGenerationService service(OpenAIClient(key.source, ServiceFixtures::fastSettings(fake)));
        return complete(service.generatePrompt(timeline, systemPrompt, token));
    }

    static void expectFailure(const Result<PromptGenerationResult, PromptGenerationError> &result, Kind kind)
    {
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, kind);
    }

    QTemporaryDir dir;
    QString framePath;
    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4); // Base64 "/9j/4A==": '/' and padding
    FakeModelService fake;
    ServiceFixtures::CountingKeySource key;
};

} // namespace

// The UTF-8 size exceeds the QString length by 2 because the single em dash takes three UTF-8
// bytes but one UTF-16 unit. The hash then fixes every byte, so any edit to the text fails here.
TEST(SystemPromptTest, IsTheFixedThirteenLineText)
{
    const QString text = SystemPrompt::text();
    const QByteArray bytes = text.toUtf8();
    EXPECT_EQ(bytes.size(), 1659);
    EXPECT_EQ(text.size(), 1657);
    EXPECT_EQ(text.split(QLatin1Char('\n')).size(), 13);
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(text.count(QChar(0x2014)), 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("You convert a screen recording into clean text output. Your input is:\n- A sequence")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("The output goes straight to the clipboard.")));
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(),
              "94a0ce06132fe7d0f77ad972398896ff5d26d0fc412030fb5cf98b719fc4727d");
}

// The speech from 0.0 to 1.5 s is rendered [0:00–0:01], so 1.5 s shows as 0:01: seconds are cut
// off, not rounded. Its text is quoted with inner quotes and the newline kept. A frame becomes a
// timestamp text block followed by an image_url block carrying base64 data. The prompt is returned
// untrimmed.
TEST_F(PromptGenerationServiceTest, SendsTheTimelineAsOneChatRequestAndReturnsTheAnswer)
{
    fake.enqueue(QStringLiteral("chat/completions"), Reply::json(200, chatAnswer(R"("  # Fix the button\n")")));
    const QList<TimelineItem> timeline{
        TimelineItem{TimelineItem::Speech{0.0, 1.5, QStringLiteral("say \"hi\"\nnow")}},
        TimelineItem{TimelineItem::Frame{2.0, framePath}},
    };
    const auto result = generate(timeline);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->prompt, QStringLiteral("  # Fix the button\n")); // exactly as received
    EXPECT_EQ(result->usage, (TokenUsage{1200, 34, QStringLiteral("gpt-4o-2024-08-06")}));

    ASSERT_EQ(fake.requests().size(), 1);
    const auto request = fake.requests().first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/chat/completions");
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-test"));
    EXPECT_EQ(request.header("Accept"), QByteArray("application/json"));
    // The byte-exact body puts model before messages and uses U+2013 between the two times.
    // QJsonObject keeps keys sorted and would write messages first, so the parsed checks below
    // only confirm the key set and the decoded text.
    EXPECT_EQ(request.body.toStdString(),
              QByteArray(R"({"model":"gpt-4o","messages":[{"role":"system","content":"SYS"},{"role":"user","content":[)"
                         R"({"type":"text","text":"\n[0:00)" "\xe2\x80\x93" R"(0:01] \"say \"hi\"\nnow\""},)"
                         R"({"type":"text","text":"\n[0:02] "},)"
                         R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,/9j/4A==","detail":"high"}}]}]})").toStdString());

    // What a JSON reader on the other end sees.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("messages"), QStringLiteral("model")}));
    const QJsonArray blocks = body[QStringLiteral("messages")][1][QStringLiteral("content")].toArray();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0][QStringLiteral("text")].toString(), QStringLiteral("\n[0:00\u20130:01] \"say \"hi\"\nnow\""));
}

// An empty timeline still sends the user message, with content as an empty array rather than null
// or missing.
TEST_F(PromptGenerationServiceTest, CarriesTheRealSystemPromptAndAnEmptyTimelineAsAnEmptyArray)
{
    fake.enqueue(QStringLiteral("chat/completions"), Reply::json(200, chatAnswer(R"("ok")")));
    ASSERT_TRUE(generate({}, QStringLiteral("sk-test"), SystemPrompt::text()).ok());
    const QJsonObject body = QJsonDocument::fromJson(Listed::first(fake.requests()).body).object();
    EXPECT_EQ(body[QStringLiteral("model")].toString(), QStringLiteral("gpt-4o"));
    const QJsonArray messages = body[QStringLiteral("messages")].toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].toObject(), (QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                                   {QStringLiteral("content"), SystemPrompt::text()}}));
    EXPECT_EQ(messages[1].toObject(), (QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                                   {QStringLiteral("content"), QJsonArray()}}));
}

// The frame path does not exist, so reading it first would fail as a network error; getting
// missingAPIKey for both no key and a blank key shows the key is checked before any file is read.
TEST_F(PromptGenerationServiceTest, AMissingKeyStopsBeforeAnyFileIsReadOrAnythingSent)
{
    const QList<TimelineItem> timeline{TimelineItem{TimelineItem::Frame{0, dir.filePath(QStringLiteral("gone.jpg"))}}};
    for (const std::optional<QString> &stored : {std::optional<QString>(), std::optional(QStringLiteral(" \n\t"))})
        expectFailure(generate(timeline, stored), Kind::missingAPIKey);
    EXPECT_TRUE(fake.requests().isEmpty());
}

// A keyring read failure has its own kind, apiKeyUnreadable, and keeps the keyring error as
// underlying.
TEST_F(PromptGenerationServiceTest, AnUnreadableKeyringStopsWithItsOwnErrorBeforeAnythingIsSent)
{
    const Error silent(ErrorDomain::keyring, 3, QStringLiteral("no answer"));
    const auto source = ServiceFixtures::unreadableKey(silent);
    OpenAIPromptGenerationService service(OpenAIClient(source.source, ServiceFixtures::fastSettings(fake)));
    const auto result = complete(service.generatePrompt({}, QStringLiteral("SYS"), {}));
    expectFailure(result, Kind::apiKeyUnreadable);
    EXPECT_EQ(result.error().underlying, std::optional<Error>(silent));
    EXPECT_TRUE(fake.requests().isEmpty());
}

// Only the third item's file is missing. All frames are read before the request, so ENOENT
// surfaces as a network error and the fake sees nothing.
TEST_F(PromptGenerationServiceTest, AMissingFrameFileIsANetworkErrorBeforeAnythingIsSent)
{
    const QList<TimelineItem> timeline{
        TimelineItem{TimelineItem::Frame{0, framePath}},
        TimelineItem{TimelineItem::Speech{1, 2, QStringLiteral("fine")}},
        TimelineItem{TimelineItem::Frame{2, dir.filePath(QStringLiteral("gone.jpg"))}},
    };
    const auto result = generate(timeline);
    expectFailure(result, Kind::network);
    ASSERT_TRUE(result.error().underlying);
    EXPECT_EQ(*result.error().underlying, Error::posix(ENOENT));
    EXPECT_TRUE(fake.requests().isEmpty());
}

// Only the first choice's content counts, and it must be a non-empty string; whitespace alone is
// kept. Without usage or model, the usage is 0, 0 and the requested model. A usage object lacking
// completion_tokens fails decoding, but counts that are present yet unusable (fraction, 1e300,
// negative, string, null) keep the prompt and zero the usage; 9007199254740992, which is 2^53, is
// still accepted exactly. A non-string model or content, a later choice without message, or
// non-JSON fails decoding.
TEST_F(PromptGenerationServiceTest, AnswersAreDecodedStrictly)
{
    const struct
    {
        QByteArray body;
        std::optional<PromptGenerationResult> result;
        Kind failure;
    } cases[] = {
        {chatAnswer(R"(" ")"), PromptGenerationResult{QStringLiteral(" "), {1200, 34, QStringLiteral("gpt-4o-2024-08-06")}}, {}},
        {chatAnswer(R"("p")", ""), PromptGenerationResult{QStringLiteral("p"), {0, 0, QStringLiteral("gpt-4o")}}, {}},
        {chatAnswer(R"("p")", R"(,"usage":null,"model":null)"), PromptGenerationResult{QStringLiteral("p"), {0, 0, QStringLiteral("gpt-4o")}}, {}},
        {R"({"choices":[{"message":{"content":"first"}},{"message":{"content":null}}]})",
         PromptGenerationResult{QStringLiteral("first"), {0, 0, QStringLiteral("gpt-4o")}}, {}},
        {R"({"choices":[]})", std::nullopt, Kind::emptyContent},
        {chatAnswer("null"), std::nullopt, Kind::emptyContent},
        {R"({"choices":[{"message":{"role":"assistant"}}]})", std::nullopt, Kind::emptyContent},
        {chatAnswer(R"("")"), std::nullopt, Kind::emptyContent},
        {chatAnswer(R"("p")", R"(,"usage":{"prompt_tokens":3})"), std::nullopt, Kind::decodeFailure},
        // A usage count that is no sensible count leaves the usage unknown; the prompt is kept.
        {chatAnswer(R"("p")", R"(,"usage":{"prompt_tokens":3,"completion_tokens":1.5})"), PromptGenerationResult{QStringLiteral("p"), {0, 0, QStringLiteral("gpt-4o")}}, {}},
        {chatAnswer(R"("p")", R"(,"usage":{"prompt_tokens":1e300,"completion_tokens":2})"), PromptGenerationResult{QStringLiteral("p"), {0, 0, QStringLiteral("gpt-4o")}}, {}},
        {chatAnswer(R"("p")", R"(,"usage":{"prompt_tokens":-1.5,"completion_tokens":2})"), PromptGenerationResult{QStringLiteral("p"), {0, 0, QStringLiteral("gpt-4o")}}, {}},
        {chatAnswer(R"("p")", R"(,"usage":{"prompt_tokens":-3,"completion_tokens":2})"), PromptGenerationResult{QStringLiteral("p"), {0, 0, QStringLiteral("gpt-4o")}}, {}},
        {chatAnswer(R"("p")", R"(,"usage":{"prompt_tokens":"many","completion_tokens":null})"), PromptGenerationResult{QStringLiteral("p"), {0, 0, QStringLiteral("gpt-4o")}}, {}},
        {chatAnswer(R"("p")", R"(,"usage":{"prompt_tokens":0,"completion_tokens":9007199254740992})"), PromptGenerationResult{QStringLiteral("p"), {0, 9007199254740992, QStringLiteral("gpt-4o")}}, {}},
        {chatAnswer(R"("p")", R"(,"model":4)"), std::nullopt, Kind::decodeFailure},
        {chatAnswer("7"), std::nullopt, Kind::decodeFailure},
        {R"({"choices":[{"message":{"content":"a"}},{"text":"no message"}]})", std::nullopt, Kind::decodeFailure},
        {R"({"id":"x"})", std::nullopt, Kind::decodeFailure},
        {"<html>gateway</html>", std::nullopt, Kind::decodeFailure},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // All cases share one fake; each case queues one reply, and its single request takes it.
        fake.enqueue(QStringLiteral("chat/completions"), Reply::json(200, c.body));
        const auto result = generate({});
        if (c.result) {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(*result, *c.result);
        } else {
            expectFailure(result, c.failure);
        }
    }
}

// A 401 becomes auth with no status or body kept. A 403 becomes a server error carrying 403 and
// its body text, while a 503 whose body is not valid UTF-8 carries the status but no text. Two
// 429s in a row, meaning one resend and then a second limit, make rateLimited.
TEST_F(PromptGenerationServiceTest, StatusesAreClassified)
{
    const struct
    {
        QList<Reply> replies;
        PromptGenerationError error;
    } cases[] = {
        {{Reply::json(401, "{}")}, {Kind::auth, std::nullopt, 0, std::nullopt}},
        {{Reply::json(403, R"({"error":"region"})")}, {Kind::server, std::nullopt, 403, QStringLiteral(R"({"error":"region"})")}},
        {{Reply::raw(503, QByteArray("\xff\xfe\x00"))}, {Kind::server, std::nullopt, 503, std::nullopt}},
        {{Reply::json(429, "{}").withHeader("Retry-After", "0"), Reply::json(429, "{}").withHeader("Retry-After", "0")},
         {Kind::rateLimited, std::nullopt, 0, std::nullopt}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.replies.first().status);
        for (const Reply &reply : c.replies)
            fake.enqueue(QStringLiteral("chat/completions"), reply);
        const auto result = generate({});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), c.error);
    }
}

// The token is cancelled as soon as the first request arrives, during the 60 s wait. The service
// reports this as a network error whose underlying URL error is cancelled, and no resend happens.
TEST_F(PromptGenerationServiceTest, CancellingDuringTheRateLimitWaitIsANetworkErrorWithoutResend)
{
    fake.enqueue(QStringLiteral("chat/completions"), Reply::json(429, "{}").withHeader("Retry-After", "60"));
    CancellationToken token;
    QObject::connect(&fake, &FakeModelService::requestReceived, &fake, [token] { token.cancel(); });
    const auto result = generate({}, QStringLiteral("sk-test"), QStringLiteral("SYS"), token);
    expectFailure(result, Kind::network);
    ASSERT_TRUE(result.error().underlying);
    EXPECT_EQ(*result.error().underlying, Error::url(int(UrlErrorCode::cancelled)));
    EXPECT_EQ(fake.requests().size(), 1);
}
