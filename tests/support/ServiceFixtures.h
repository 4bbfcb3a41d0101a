#pragma once

#include "pipeline/ApiKeySource.h"
#include "pipeline/OpenAIClient.h"
#include "pipeline/TranscriptSegment.h"
#include "support/FakeModelService.h"

#include <QCoroTask>

#include <memory>
#include <optional>

// Building blocks for tests that talk to FakeModelService through the real client.
namespace ServiceFixtures {

// A key source that answers `key` and counts how often it was read.
struct CountingKeySource
{
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    ApiKeySource source;
};
CountingKeySource fixedKey(std::optional<QString> key);
// A key source whose keyring cannot be read: every read fails with `error`.
CountingKeySource unreadableKey(Error error);

// Settings aimed at the fake with short waits: 2 s idle timeout, 1 s key check, 10 s whole
// transfer, 200 ms default 429 wait. Tests shorten them further where a timeout is the point.
OpenAIClient::Settings fastSettings(const FakeModelService &service);

// Runs the event loop until the task finishes and answers its value (QCoro::waitFor needs a
// default-constructible value, which Result is not).
template <typename T>
T complete(QCoro::Task<T> task)
{
    auto wrapped = [](QCoro::Task<T> inner) -> QCoro::Task<std::optional<T>> {
        T value = co_await std::move(inner);
        co_return value;
    };
    return *QCoro::waitFor(wrapped(std::move(task)));
}

// A 200 body of the transcription endpoint (verbose JSON) with these segments and full text.
QByteArray transcriptionAnswer(const QString &text, const QList<TranscriptSegment> &segments);
// A 200 body of the chat endpoint whose first choice says `content`, with usage and model.
QByteArray chatAnswer(const QString &content, qint64 promptTokens = 100, qint64 completionTokens = 20,
                      const QString &model = QStringLiteral("gpt-4o-2024-08-06"));

// A loopback URL on which nothing listens (connections are refused).
QUrl refusingBaseUrl();

} // namespace ServiceFixtures
