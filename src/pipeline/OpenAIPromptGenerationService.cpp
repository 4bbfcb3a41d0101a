/*
 * Builds one chat-completions request from a timeline and a system prompt, sends it through
 * OpenAIClient, and turns the answer into the prompt text and its token usage. generatePrompt
 * hands a copy of the client to the coroutine generateWith. generateWith reads the key, encodes
 * the body with encodeRequest, sends it, stops on any failure failureOfAnswer reports, and decodes
 * the body with decodeAnswer. encodeRequest writes the JSON by hand so member order is fixed.
 * decodeAnswer checks every choice but keeps only the first one's content.
 */
#include "pipeline/OpenAIPromptGenerationService.h"

#include "pipeline/FileBytes.h"
#include "pipeline/JsonFields.h"
#include "pipeline/ServiceAnswer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {
using Kind = PromptGenerationError::Kind;

// The model named in every request body; it is also recorded in the usage when the answer names no
// model.
const QString defaultModel = QStringLiteral("gpt-4o");

// Every failure of this file passes through here, with its kind and optionally the Error behind
// it.
PromptGenerationError error(Kind kind, std::optional<Error> underlying = std::nullopt)
{
    return serviceError<PromptGenerationError>(kind, std::move(underlying));
}

// A token count of the answer's usage: a required member; none when it is not a whole number from
// 0 to 2^53 (beyond that a double no longer counts exactly).
Result<std::optional<std::int64_t>, Error> usageCount(const QJsonObject &usage, const QString &key)
{
    if (!usage.contains(key))
        return fail(JsonFields::error(JsonFields::Code::missingMember, key));
    const QJsonValue value = usage.value(key);
    // A non-number reads as -1, which the d < 0 test also rejects. Examples: 12 gives 12, 12.5
    // fails the trunc test and gives none, and "many" fails isDouble and gives none. Only a
    // missing member fails the whole decode.
    const double d = value.toDouble(-1);
    if (!value.isDouble() || d < 0 || d > 9007199254740992.0 || std::trunc(d) != d)
        return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(std::int64_t(d));
}

// The body is written by hand so its members keep the order the service's examples use
// ("model" before "messages", "role" before "content", "type" first, "url" before "detail");
// Qt's JSON objects would sort them. Strings are escaped by Qt's own writer.
void appendString(QByteArray &out, const QString &text)
{
    // Example: for the text hi the compact array is ["hi"], and slicing off the first and last
    // byte leaves "hi" with its quotes, already escaped.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    out.append(QByteArrayView(array).sliced(1, array.size() - 2)); // drop the enclosing [ ]
}

// Emits {"type":"text","text":...} with the text escaped by appendString.
void appendTextBlock(QByteArray &out, const QString &text)
{
    out.append(R"({"type":"text","text":)");
    appendString(out, text);
    out.append('}');
}

// Takes the client and every argument by value, so the coroutine frame owns them across each
// co_await and the service object need not outlive the call.
QCoro::Task<Result<PromptGenerationResult, PromptGenerationError>>
generateWith(OpenAIClient client, QList<TimelineItem> timeline, QString systemPrompt, CancellationToken token)
{
    const Result<std::optional<QString>, Error> key = co_await client.apiKey();
    // Checks run in this order: keyring error, then no key, then encoding. A missing key is
    // therefore reported before any frame file is read.
    if (!key)
        co_return fail(error(Kind::apiKeyUnreadable, key.error()));
    if (!*key)
        co_return fail(error(Kind::missingAPIKey));

    Result<QByteArray, Error> body = OpenAIPromptGenerationService::encodeRequest(timeline, systemPrompt);
    if (!body)
        co_return fail(error(Kind::network, body.error())); // an unreadable frame file

    QNetworkRequest request = client.postRequest(QStringLiteral("chat/completions"), **key);
    request.setRawHeader("Content-Type", "application/json");

    const Result<HttpAnswer, Error> answer = co_await client.send(std::move(request), std::move(body).value(), token);
    // Past this check answer holds an HTTP answer, whose body alone is decoded.
    if (std::optional<PromptGenerationError> failure = failureOfAnswer<PromptGenerationError>(answer))
        co_return fail(std::move(*failure));

    Result<OpenAIPromptGenerationService::Answer, Error> decoded =
        OpenAIPromptGenerationService::decodeAnswer(answer->body);
    if (!decoded)
        co_return fail(error(Kind::decodeFailure, decoded.error()));
    // No choice, no content and an empty string all end as emptyContent; any other content is kept
    // exactly as received, untrimmed.
    if (!decoded->content || decoded->content->isEmpty())
        co_return fail(error(Kind::emptyContent));
    co_return PromptGenerationResult{std::move(*decoded->content), decoded->usage};
}
} // namespace

OpenAIPromptGenerationService::OpenAIPromptGenerationService(OpenAIClient client) : m_client(std::move(client)) {}

QCoro::Task<Result<PromptGenerationResult, PromptGenerationError>>
OpenAIPromptGenerationService::generatePrompt(QList<TimelineItem> timeline, QString systemPrompt,
                                              CancellationToken token)
{
    // m_client is copied into generateWith's frame here.
    return generateWith(m_client, std::move(timeline), std::move(systemPrompt), std::move(token));
}

Result<QByteArray, Error> OpenAIPromptGenerationService::encodeRequest(const QList<TimelineItem> &timeline,
                                                                       const QString &systemPrompt)
{
    // Example trace: a speech item labelled L1 saying hi, then a frame labelled L2, give the user
    // content [text "\nL1 \"hi\"", text "\nL2 ", image_url with the base64 JPEG].
    QByteArray out;
    out.append(R"({"model":)");
    appendString(out, defaultModel);
    out.append(R"(,"messages":[{"role":"system","content":)");
    appendString(out, systemPrompt);
    out.append(R"(},{"role":"user","content":[)");
    // Puts commas only between blocks. The frame branch calls separate twice because it emits two
    // blocks.
    bool first = true;
    auto separate = [&] {
        if (!first)
            out.append(',');
        first = false;
    };
    for (const TimelineItem &item : timeline) {
        if (const auto *speech = std::get_if<TimelineItem::Speech>(&item.value)) {
            separate();
            appendTextBlock(out, QLatin1Char('\n') + item.label() + QStringLiteral(" \"") + speech->text
                                     + QLatin1Char('"'));
            continue;
        }
        const auto &frame = std::get<TimelineItem::Frame>(item.value);
        // One unreadable frame fails the whole encoding; the partly built body is dropped.
        const Result<QByteArray, Error> jpeg = readFileBytes(frame.imagePath);
        if (!jpeg)
            return fail(jpeg.error());
        separate();
        appendTextBlock(out, QLatin1Char('\n') + item.label() + QLatin1Char(' '));
        separate();
        // Base64 and the data URL's prefix need no JSON escaping.
        out.append(R"({"type":"image_url","image_url":{"url":"data:image/jpeg;base64,)");
        out.append(jpeg->toBase64());
        out.append(R"(","detail":"high"}})");
    }
    // Closes, in order, the content array, the user message, the messages array and the root
    // object.
    out.append("]}]}");
    return out;
}

Result<OpenAIPromptGenerationService::Answer, Error> OpenAIPromptGenerationService::decodeAnswer(const QByteArray &body)
{
    const auto root = JsonFields::parseObject(body);
    if (!root)
        return fail(root.error());
    // Only "choices" must be present; "usage" and "model" may be absent. Each failure returns
    // JsonFields' Error unchanged.
    const auto choices = JsonFields::requiredArray(*root, QStringLiteral("choices"));
    if (!choices)
        return fail(choices.error());
    const auto usage = JsonFields::optionalObject(*root, QStringLiteral("usage"));
    if (!usage)
        return fail(usage.error());
    const auto model = JsonFields::optionalString(*root, QStringLiteral("model"));
    if (!model)
        return fail(model.error());

    Answer answer;
    // Every choice must decode, though only the first is used.
    for (qsizetype i = 0; i < choices->size(); ++i) {
        const auto choice = JsonFields::objectElement(*choices, i, QStringLiteral("choices"));
        if (!choice)
            return fail(choice.error());
        const auto message = JsonFields::requiredObject(*choice, QStringLiteral("message"));
        if (!message)
            return fail(message.error());
        auto content = JsonFields::optionalString(*message, QStringLiteral("content"));
        if (!content)
            return fail(content.error());
        // Only index 0 supplies the content; later choices are merely validated.
        if (i == 0)
            answer.content = std::move(content).value();
    }
    if (usage->has_value()) {
        const auto input = usageCount(**usage, QStringLiteral("prompt_tokens"));
        if (!input)
            return fail(input.error());
        const auto output = usageCount(**usage, QStringLiteral("completion_tokens"));
        if (!output)
            return fail(output.error());
        // A count that makes no sense (1e300, -1.5, "many") says nothing about the cost: the usage
        // then counts as absent, and the good prompt is kept.
        if (*input && *output) {
            // Both counts are set only when both are usable, so the usage never mixes a real count
            // with a default one.
            answer.usage.inputTokens = **input;
            answer.usage.outputTokens = **output;
        }
    }
    // Falls back to defaultModel whether or not usage was present.
    answer.usage.model = model->value_or(defaultModel);
    return answer;
}
