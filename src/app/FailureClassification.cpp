/*
 * Turns the error that ended a run into the reason the user sees. classifyFailure checks in a
 * fixed order: an unsupported desktop session, then a full disk found anywhere along the chain of
 * wrapped errors, then session errors, then the two service error types through one template, and
 * only then the permission queries and audio-domain errors for what is left. isOfflineError helps
 * the service classification decide network failures, and failedKeyStore takes the keyring error
 * out of either service's apiKeyUnreadable case. Nothing is kept between calls.
 */
#include "app/FailureClassification.h"

#include "platform/SecretStore.h"

#include <cerrno>

namespace {
// FFmpeg reports system errors as negated errno values (AVERROR(e) == -e on POSIX systems).
constexpr int ffmpegNoSpace = -ENOSPC;

// Why the keyring could not give the key: the reason follows the keyring's own error. Only a
// keyring that said it is locked or refused asks the user to unlock it.
RecordingFailureReason classifyUnreadableKey(const std::optional<Error> &keyring)
{
    // No underlying error, an error from another domain, or a keyring code not listed here all end
    // as keyringFailed; accessDenied maps to apiKeyUnreadable, not to a keyring reason.
    if (keyring && keyring->domain() == ErrorDomain::keyring) {
        switch (KeyringErrorCode(keyring->code())) {
        case KeyringErrorCode::unavailable: return RecordingFailureReason::keyringUnavailable;
        case KeyringErrorCode::timedOut: return RecordingFailureReason::keyringNotAnswering;
        case KeyringErrorCode::accessDenied: return RecordingFailureReason::apiKeyUnreadable;
        default: break;
        }
    }
    return RecordingFailureReason::keyringFailed;
}

// One template serves both TranscriptionError and PromptGenerationError, which share kind names
// and an optional underlying error.
template <typename ServiceError> RecordingFailureReason classifyServiceError(const ServiceError &error)
{
    using Kind = typename ServiceError::Kind;
    switch (error.kind) {
    // A network failure counts as offline only when its wrapped error is one of the URL codes
    // isOfflineError lists; without a wrapped error it is a provider error.
    case Kind::network:
        return error.underlying && isOfflineError(*error.underlying) ? RecordingFailureReason::networkOffline
                                                                     : RecordingFailureReason::providerError;
    case Kind::missingAPIKey: return RecordingFailureReason::apiKeyMissing;
    case Kind::apiKeyUnreadable: return classifyUnreadableKey(error.underlying);
    case Kind::auth: return RecordingFailureReason::apiAuth;
    case Kind::rateLimited: return RecordingFailureReason::rateLimited;
    default: return RecordingFailureReason::providerError; // server, decodeFailure, emptyContent
    }
}

RecordingFailureReason classifySessionError(const SessionError &error)
{
    // Every session kind is handled in the switch; the return after it is reached only for a value
    // outside the enumeration.
    switch (error.kind) {
    case SessionError::Kind::writerFailedToStart: return RecordingFailureReason::writerStartFailed;
    case SessionError::Kind::audioInputSetupFailed:
    case SessionError::Kind::noMicrophoneAvailable: return RecordingFailureReason::microphoneUnavailable;
    case SessionError::Kind::soundServerNotAnswering: return RecordingFailureReason::soundServerNotAnswering;
    case SessionError::Kind::noSoundServer: return RecordingFailureReason::noSoundServer;
    case SessionError::Kind::noDisplaysAvailable:
    case SessionError::Kind::alreadyStarted: return RecordingFailureReason::streamStartFailed;
    }
    return RecordingFailureReason::streamStartFailed;
}

RecordingFailureReason classifyUnknown(const RunError &error, const PermissionQueries &permissions)
{
    // An empty query counts as no revocation. Screen comes first, so when both permissions are
    // gone the reason is screenRecordingRevoked.
    if (permissions.isScreenCaptureAllowed && !permissions.isScreenCaptureAllowed())
        return RecordingFailureReason::screenRecordingRevoked;
    if (permissions.isMicrophoneDeniedOrRestricted && permissions.isMicrophoneDeniedOrRestricted())
        return RecordingFailureReason::microphoneRevoked;
    // The microphone's own failure without a refusal behind it: the sound server went away, or the
    // device did.
    if (const auto *plain = std::get_if<Error>(&error); plain && plain->domain() == ErrorDomain::audio) {
        // Example: an audio error with code serverGone gives soundServerGone; any other audio code
        // gives microphoneUnavailable.
        return plain->code() == int(AudioErrorCode::serverGone) ? RecordingFailureReason::soundServerGone
                                                                : RecordingFailureReason::microphoneUnavailable;
    }
    return RecordingFailureReason::captureInterrupted;
}
} // namespace

bool isDiskFullError(const Error &error)
{
    // Walks outermost first through each wrapped error until underlying is null, and stops at the
    // first disk-full one.
    for (const Error *e = &error; e; e = e->underlying()) {
        if (e->domain() == ErrorDomain::posix && e->code() == ENOSPC)
            return true;
        // FFmpeg's code is compared with negated ENOSPC: -28 where ENOSPC is 28.
        if (e->domain() == ErrorDomain::ffmpeg && e->code() == ffmpegNoSpace)
            return true;
    }
    return false;
}

bool isDiskFullError(const RunError &error)
{
    if (const auto *plain = std::get_if<Error>(&error))
        return isDiskFullError(*plain);
    if (const auto *session = std::get_if<SessionError>(&error)) {
        // Only these two kinds are looked into; a session error of any other kind returns false
        // even when its cause is a full disk.
        const bool looksInside = session->kind == SessionError::Kind::writerFailedToStart
            || session->kind == SessionError::Kind::audioInputSetupFailed;
        return looksInside && session->underlying && isDiskFullError(*session->underlying);
    }
    if (const auto *processing = std::get_if<ProcessingError>(&error)) {
        const bool looksInside = processing->kind == ProcessingError::Kind::audioExportFailed
            || processing->kind == ProcessingError::Kind::manifestWriteFailed;
        return looksInside && processing->underlying && isDiskFullError(*processing->underlying);
    }
    return false; // the services' own errors
}

bool isOfflineError(const Error &error)
{
    if (error.domain() != ErrorDomain::url)
        return false;
    switch (static_cast<UrlErrorCode>(error.code())) {
    case UrlErrorCode::notConnectedToInternet:
    case UrlErrorCode::timedOut:
    case UrlErrorCode::cannotFindHost:
    case UrlErrorCode::cannotConnectToHost:
    case UrlErrorCode::networkConnectionLost:
    case UrlErrorCode::dnsLookupFailed:
    case UrlErrorCode::dataNotAllowed:
    case UrlErrorCode::internationalRoamingOff:
        return true;
    default:
        return false;
    }
}

std::optional<KeyStore> failedKeyStore(const RunError &error)
{
    // The variant holds one type, so at most one of these two branches sets the keyring error.
    std::optional<Error> keyring;
    if (const auto *transcription = std::get_if<TranscriptionError>(&error);
        transcription && transcription->kind == TranscriptionError::Kind::apiKeyUnreadable)
        keyring = transcription->underlying;
    if (const auto *generation = std::get_if<PromptGenerationError>(&error);
        generation && generation->kind == PromptGenerationError::Kind::apiKeyUnreadable)
        keyring = generation->underlying;
    // Without a keyring-domain cause there is no store to name, even for an apiKeyUnreadable
    // error.
    if (!keyring || keyring->domain() != ErrorDomain::keyring)
        return std::nullopt;
    return KeyStoreError::of(*keyring);
}

RecordingFailureReason classifyFailure(const RunError &error, const PermissionQueries &permissions)
{
    // Checked first, so none of the later checks can hide an unsupported session.
    if (const auto *plain = std::get_if<Error>(&error);
        plain && plain->domain() == ErrorDomain::capture && plain->code() == int(CaptureErrorCode::unsupportedSession))
        return RecordingFailureReason::unsupportedSession;
    // Disk full comes before the per-type checks, so a writer start or export failure caused by
    // ENOSPC shows as diskFull and not as its kind's own reason.
    if (isDiskFullError(error))
        return RecordingFailureReason::diskFull;
    if (const auto *session = std::get_if<SessionError>(&error))
        return classifySessionError(*session);
    if (const auto *transcription = std::get_if<TranscriptionError>(&error))
        return classifyServiceError(*transcription);
    if (const auto *generation = std::get_if<PromptGenerationError>(&error))
        return classifyServiceError(*generation);
    // Every other error ends here, including plain errors and processing errors that are not disk
    // full.
    return classifyUnknown(error, permissions);
}
