/*
 * Uploads one audio file to the transcription endpoint and decodes the segmented answer.
 * transcribe hands a copy of the client to transcribeWith. transcribeWith reads the key and loads
 * the whole file into memory. It wraps the file and three text fields in a multipart body under a
 * fresh boundary, sends it, stops on any failure failureOfAnswer reports, and gives the body to
 * decodeAnswer. decodeAnswer requires the full text and, when a segments array is present, each
 * segment's start, end and text.
 */
#include "pipeline/OpenAITranscriptionService.h"

#include "pipeline/FileBytes.h"
#include "pipeline/JsonFields.h"
#include "pipeline/ServiceAnswer.h"
#include "common/Text.h"

#include <QFileInfo>
#include <QUuid>

namespace {
using Kind = TranscriptionError::Kind;
// Every failure of this file passes through here, with its kind and optionally the Error behind
// it.
TranscriptionError error(Kind kind, std::optional<Error> underlying = std::nullopt)
{
    return serviceError<TranscriptionError>(kind, std::move(underlying));
}


QCoro::Task<Result<Transcript, TranscriptionError>> transcribeWith(OpenAIClient client, QString audioPath,
                                                                  CancellationToken token)
{
    const Result<std::optional<QString>, Error> key = co_await client.apiKey();
    if (!key)
        co_return fail(error(Kind::apiKeyUnreadable, key.error()));
    if (!*key)
        co_return fail(error(Kind::missingAPIKey));

    // The whole file is held in memory before sending. A read failure is reported as network,
    // carrying its Error.
    Result<QByteArray, Error> audio = readFileBytes(audioPath);
    if (!audio)
        co_return fail(error(Kind::network, audio.error()));

    // A random UUID keeps the boundary from plausibly occurring inside the audio bytes. The header
    // below must name this same string, so both come from this one value.
    const QString boundary =
        QStringLiteral("qm-boundary-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QByteArray body = OpenAIClient::MultipartBuilder{boundary}.build({
        MultipartBuilder::File{QStringLiteral("file"), QFileInfo(audioPath).fileName(), QStringLiteral("audio/m4a"),
                               std::move(audio).value()},
        MultipartBuilder::Text{QStringLiteral("model"), QStringLiteral("whisper-1")},
        MultipartBuilder::Text{QStringLiteral("response_format"), QStringLiteral("verbose_json")},
        MultipartBuilder::Text{QStringLiteral("timestamp_granularities[]"), QStringLiteral("segment")},
    });

    QNetworkRequest request = client.postRequest(QStringLiteral("audio/transcriptions"), **key);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());

    // The body is moved into send; it is not needed afterwards.
    const Result<HttpAnswer, Error> answer = co_await client.send(std::move(request), std::move(body), token);
    if (std::optional<TranscriptionError> failure = failureOfAnswer<TranscriptionError>(answer))
        co_return fail(std::move(*failure));

    Result<Transcript, Error> transcript = OpenAITranscriptionService::decodeAnswer(answer->body);
    if (!transcript)
        co_return fail(error(Kind::decodeFailure, transcript.error()));
    co_return std::move(transcript).value();
}
} // namespace

OpenAITranscriptionService::OpenAITranscriptionService(OpenAIClient client) : m_client(std::move(client)) {}

QCoro::Task<Result<Transcript, TranscriptionError>> OpenAITranscriptionService::transcribe(QString audioPath,
                                                                                           CancellationToken token)
{
    return transcribeWith(m_client, std::move(audioPath), std::move(token));
}

Result<Transcript, Error> OpenAITranscriptionService::decodeAnswer(const QByteArray &body)
{
    const auto root = JsonFields::parseObject(body);
    if (!root)
        return fail(root.error());
    auto text = JsonFields::requiredString(*root, QStringLiteral("text"));
    if (!text)
        return fail(text.error());
    const auto segments = JsonFields::optionalArray(*root, QStringLiteral("segments"));
    if (!segments)
        return fail(segments.error());

    Transcript transcript;
    transcript.text = std::move(text).value();
    // With no "segments" the transcript has the text and an empty segment list; an empty array
    // gives the same result.
    if (!segments->has_value())
        return transcript;
    const QJsonArray &array = **segments;
    transcript.segments.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const auto segment = JsonFields::objectElement(array, i, QStringLiteral("segments"));
        if (!segment)
            return fail(segment.error());
        const auto start = JsonFields::requiredNumber(*segment, QStringLiteral("start"));
        if (!start)
            return fail(start.error());
        const auto end = JsonFields::requiredNumber(*segment, QStringLiteral("end"));
        if (!end)
            return fail(end.error());
        const auto segmentText = JsonFields::requiredString(*segment, QStringLiteral("text"));
        if (!segmentText)
            return fail(segmentText.error());
        // Segment texts are trimmed while the full text stays as received. Start and end are taken
        // as given, with no ordering check.
        transcript.segments.append({*start, *end, Text::trimmingWhitespaceAndNewlines(*segmentText)});
    }
    return transcript;
}
