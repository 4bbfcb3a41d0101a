#pragma once

#include "pipeline/OpenAIClient.h"
#include "pipeline/TranscriptionService.h"

// Uploads the audio file to POST "audio/transcriptions" as one multipart form ("file" audio/m4a,
// "model" whisper-1, "response_format" verbose_json, "timestamp_granularities[]" segment) and
// answers the segments (texts trimmed) and the full text. Logs nothing.
class OpenAITranscriptionService : public TranscriptionService
{
public:
    explicit OpenAITranscriptionService(OpenAIClient client);

    QCoro::Task<Result<Transcript, TranscriptionError>> transcribe(QString audioPath,
                                                                   CancellationToken token) override;

    // The answer's JSON as the service documents it; a failure is a "json" Error.
    static Result<Transcript, Error> decodeAnswer(const QByteArray &body);

private:
    OpenAIClient m_client;
};
