/*
 * Test helpers for the client against FakeModelService. Key sources share a read counter with the
 * test, fastSettings points the client at the fake with short waits, and two builders produce JSON
 * bodies the fake can serve. refusingBaseUrl gives an address whose connections are refused.
 */
#include "support/ServiceFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

namespace ServiceFixtures {

namespace {
// Takes the key and counter by value, so the coroutine frame owns its own copies.
QCoro::Task<Result<std::optional<QString>, Error>> answer(std::optional<QString> key, std::shared_ptr<int> reads)
{
    ++*reads;
    co_return key;
}
} // namespace

CountingKeySource fixedKey(std::optional<QString> key)
{
    CountingKeySource counting;
    // The lambda copies the shared counter, so every copy of the source bumps the count the test
    // reads through counting.reads.
    counting.source = [key, reads = counting.reads] { return answer(key, reads); };
    return counting;
}

CountingKeySource unreadableKey(Error error)
{
    CountingKeySource counting;
    counting.source = [error, reads = counting.reads]() -> QCoro::Task<Result<std::optional<QString>, Error>> {
        ++*reads;
        // Answers the error on every read while still counting it.
        co_return fail(error);
    };
    return counting;
}

OpenAIClient::Settings fastSettings(const FakeModelService &service)
{
    OpenAIClient::Settings settings;
    settings.baseUrl = service.baseUrl();
    settings.requestTimeout = std::chrono::milliseconds(2000);
    settings.keyCheckTimeout = std::chrono::milliseconds(1000);
    settings.transferLimit = std::chrono::milliseconds(10000);
    settings.defaultRetryWait = std::chrono::milliseconds(200);
    return settings;
}

QByteArray transcriptionAnswer(const QString &text, const QList<TranscriptSegment> &segments)
{
    QJsonArray array;
    // Each segment's id is its index, so two segments get ids 0 and 1.
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const TranscriptSegment &segment = segments.at(i);
        array.append(QJsonObject{{QStringLiteral("id"), int(i)},
                                 {QStringLiteral("start"), segment.start},
                                 {QStringLiteral("end"), segment.end},
                                 {QStringLiteral("text"), segment.text}});
    }
    // Task and language are fixed, and only the text and segments vary.
    const QJsonObject root{{QStringLiteral("task"), QStringLiteral("transcribe")},
                           {QStringLiteral("language"), QStringLiteral("english")},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("segments"), array}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QByteArray chatAnswer(const QString &content, qint64 promptTokens, qint64 completionTokens, const QString &model)
{
    const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")}, {QStringLiteral("content"), content}};
    // Gives one choice at index 0 with finish_reason "stop". total_tokens is the sum, so the
    // defaults give 100 + 20 = 120.
    const QJsonObject root{
        {QStringLiteral("id"), QStringLiteral("chatcmpl-test")},
        {QStringLiteral("object"), QStringLiteral("chat.completion")},
        {QStringLiteral("model"), model},
        {QStringLiteral("choices"), QJsonArray{QJsonObject{{QStringLiteral("index"), 0},
                                                           {QStringLiteral("message"), message},
                                                           {QStringLiteral("finish_reason"), QStringLiteral("stop")}}}},
        {QStringLiteral("usage"), QJsonObject{{QStringLiteral("prompt_tokens"), promptTokens},
                                              {QStringLiteral("completion_tokens"), completionTokens},
                                              {QStringLiteral("total_tokens"), promptTokens + completionTokens}}},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

QUrl refusingBaseUrl()
{
    // Binds an ephemeral loopback port, reads its number and closes it again, so nothing listens
    // there afterwards. If listen fails, serverPort is 0 and the URL names port 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/v1").arg(port));
}

} // namespace ServiceFixtures
