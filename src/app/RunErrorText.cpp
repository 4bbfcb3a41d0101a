/*
 * Turns each RunError alternative into either a full log description or a crash-report copy with
 * every detail text and body removed. The kindName overloads spell each error kind. bare rebuilds
 * an Error chain from domains and codes alone. withUnderlying appends a wrapped error's
 * description. describeService formats the two service errors, which share kind, status, body and
 * underlying fields. excerpt bounds response bodies in log lines.
 */
#include "app/RunErrorText.h"

namespace {

// Each kindName overload returns the enumerator's spelling, and "unknown" for a value outside the
// enum.
const char *kindName(SessionError::Kind kind)
{
    switch (kind) {
    case SessionError::Kind::writerFailedToStart: return "writerFailedToStart";
    case SessionError::Kind::audioInputSetupFailed: return "audioInputSetupFailed";
    case SessionError::Kind::noDisplaysAvailable: return "noDisplaysAvailable";
    case SessionError::Kind::noMicrophoneAvailable: return "noMicrophoneAvailable";
    case SessionError::Kind::alreadyStarted: return "alreadyStarted";
    case SessionError::Kind::soundServerNotAnswering: return "soundServerNotAnswering";
    case SessionError::Kind::noSoundServer: return "noSoundServer";
    }
    return "unknown";
}

const char *kindName(ProcessingError::Kind kind)
{
    switch (kind) {
    case ProcessingError::Kind::workingDirectoryCreationFailed: return "workingDirectoryCreationFailed";
    case ProcessingError::Kind::audioExportFailed: return "audioExportFailed";
    case ProcessingError::Kind::frameEncodingFailed: return "frameEncodingFailed";
    case ProcessingError::Kind::manifestWriteFailed: return "manifestWriteFailed";
    case ProcessingError::Kind::audioExportSetupFailed: return "audioExportSetupFailed";
    case ProcessingError::Kind::noVideoTrack: return "noVideoTrack";
    case ProcessingError::Kind::emptyRecording: return "emptyRecording";
    }
    return "unknown";
}

const char *kindName(TranscriptionError::Kind kind)
{
    switch (kind) {
    case TranscriptionError::Kind::network: return "network";
    case TranscriptionError::Kind::server: return "server";
    case TranscriptionError::Kind::decodeFailure: return "decodeFailure";
    case TranscriptionError::Kind::missingAPIKey: return "missingAPIKey";
    case TranscriptionError::Kind::auth: return "auth";
    case TranscriptionError::Kind::rateLimited: return "rateLimited";
    case TranscriptionError::Kind::apiKeyUnreadable: return "apiKeyUnreadable";
    }
    return "unknown";
}

const char *kindName(PromptGenerationError::Kind kind)
{
    switch (kind) {
    case PromptGenerationError::Kind::network: return "network";
    case PromptGenerationError::Kind::server: return "server";
    case PromptGenerationError::Kind::decodeFailure: return "decodeFailure";
    case PromptGenerationError::Kind::missingAPIKey: return "missingAPIKey";
    case PromptGenerationError::Kind::auth: return "auth";
    case PromptGenerationError::Kind::rateLimited: return "rateLimited";
    case PromptGenerationError::Kind::emptyContent: return "emptyContent";
    case PromptGenerationError::Kind::apiKeyUnreadable: return "apiKeyUnreadable";
    }
    return "unknown";
}

// Domain and code of every error in the chain, nothing else.
Error bare(const Error &error)
{
    // Recurses down the underlying chain and rebuilds every link with an empty detail, so the copy
    // has as many links as the original.
    if (const Error *inner = error.underlying())
        return Error(error.domain(), error.code(), {}, bare(*inner));
    return Error(error.domain(), error.code());
}

// An absent error stays absent. A present one is stripped along its whole chain.
std::optional<Error> bare(const std::optional<Error> &error)
{
    if (!error)
        return std::nullopt;
    return bare(*error);
}

// For example, "session.noDisplaysAvailable" with an underlying error becomes
// "session.noDisplaysAvailable (<its description>)".
QString withUnderlying(QString text, const std::optional<Error> &underlying)
{
    if (underlying)
        text += QStringLiteral(" (") + underlying->description() + QLatin1Char(')');
    return text;
}

// Any type with kind, status, body and underlying members fits. It is used for TranscriptionError
// and PromptGenerationError.
template <typename ServiceError>
QString describeService(const char *service, const ServiceError &error)
{
    QString text = QStringLiteral("%1.%2").arg(QLatin1String(service), QLatin1String(kindName(error.kind)));
    // A status of 0 is treated as no status and omitted, so a result reads like
    // "transcription.server status 500 body: …".
    if (error.status != 0)
        text += QStringLiteral(" status %1").arg(error.status);
    if (error.body)
        text += QStringLiteral(" body: ") + RunErrorText::excerpt(*error.body);
    return withUnderlying(std::move(text), error.underlying);
}

} // namespace

QString RunErrorText::excerpt(const QString &body)
{
    // A 500-character body comes back whole. A 501-character body becomes its first 500 characters
    // plus "… (1 more characters)".
    if (body.size() <= maxBodyExcerpt)
        return body;
    qsizetype cut = maxBodyExcerpt;
    // If character 500 is the first half of a surrogate pair, the cut moves to 499. The left-out
    // count then includes both halves of the pair.
    if (body.at(cut - 1).isHighSurrogate())
        --cut; // never split a character
    return body.left(cut) + QStringLiteral("… (%1 more characters)").arg(body.size() - cut);
}

QString RunErrorText::describe(const RunError &error)
{
    // Tests the alternatives in order. The final std::get treats whatever is left as a
    // PromptGenerationError.
    if (const auto *e = std::get_if<Error>(&error))
        return e->description();
    if (const auto *e = std::get_if<SessionError>(&error))
        return withUnderlying(QStringLiteral("session.") + QLatin1String(kindName(e->kind)), e->underlying);
    if (const auto *e = std::get_if<ProcessingError>(&error)) {
        QString text = QStringLiteral("processing.") + QLatin1String(kindName(e->kind));
        // The frame index is printed only for frameEncodingFailed, the one kind it describes.
        if (e->kind == ProcessingError::Kind::frameEncodingFailed)
            text += QStringLiteral(" index %1").arg(e->index);
        return withUnderlying(std::move(text), e->underlying);
    }
    if (const auto *e = std::get_if<TranscriptionError>(&error))
        return describeService("transcription", *e);
    return describeService("promptGeneration", std::get<PromptGenerationError>(error));
}

RunError RunErrorText::forCrashReport(const RunError &error)
{
    if (const auto *e = std::get_if<Error>(&error))
        return bare(*e);
    if (const auto *e = std::get_if<SessionError>(&error))
        return SessionError{e->kind, bare(e->underlying)};
    if (const auto *e = std::get_if<ProcessingError>(&error))
        return ProcessingError{e->kind, bare(e->underlying), e->index};
    // Kind, stripped chain and HTTP status are kept. The body is set to nullopt because it may
    // echo the key or the user's words.
    if (const auto *e = std::get_if<TranscriptionError>(&error))
        return TranscriptionError{e->kind, bare(e->underlying), e->status, std::nullopt};
    const auto &e = std::get<PromptGenerationError>(error);
    return PromptGenerationError{e.kind, bare(e.underlying), e.status, std::nullopt};
}
