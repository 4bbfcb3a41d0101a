#pragma once

#include "pipeline/OpenAIClient.h"
#include "pipeline/PromptGenerationService.h"

// One POST "chat/completions" (model gpt-4o): the system prompt, then one user message whose
// content blocks walk the timeline (speech as labelled quoted text; each frame as its label and
// the JPEG inline as a base64 data URL with detail "high"). Answers the first choice's content
// exactly as received, and the token usage. Logs nothing.
class OpenAIPromptGenerationService : public PromptGenerationService
{
public:
    explicit OpenAIPromptGenerationService(OpenAIClient client);

    QCoro::Task<Result<PromptGenerationResult, PromptGenerationError>>
    generatePrompt(QList<TimelineItem> timeline, QString systemPrompt, CancellationToken token) override;

    // The compact JSON request body; a frame file that cannot be read fails with its posix Error.
    static Result<QByteArray, Error> encodeRequest(const QList<TimelineItem> &timeline, const QString &systemPrompt);
    // The answer's JSON; a failure is a "json" Error. An answer without content is a prompt of none.
    struct Answer
    {
        std::optional<QString> content; // of the first choice; none without a choice or content
        TokenUsage usage;
    };
    static Result<Answer, Error> decodeAnswer(const QByteArray &body);

private:
    OpenAIClient m_client;
};
