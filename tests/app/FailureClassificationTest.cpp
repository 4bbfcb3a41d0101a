/*
 * Checks how classifyFailure maps a run's error to the reason shown to the user, and the two tests
 * it relies on, isDiskFullError and isOfflineError. Small helpers build session, transcription,
 * generation or processing errors around a core Error, or bury that Error under layers of capture
 * errors that mean nothing on their own. Known error kinds must give the same reason under any
 * permission answers. Only unclassified errors consult the PermissionQueries callbacks, screen
 * first and microphone second. Each table case carries a description that SCOPED_TRACE prints when
 * an expectation fails.
 */
#include "app/FailureClassification.h"
#include "platform/SecretStore.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {
using R = RecordingFailureReason;

// ENOSPC in the posix domain, the error that every disk-full case below is built from.
const Error noSpace = Error::posix(ENOSPC);

// noSpace wrapped in `depth` layers of errors that mean nothing on their own.
Error buried(const Error &inner, int depth)
{
    // Each pass wraps the previous result, so the original ends up depth levels down under capture
    // codes 1000, 1001 and so on; depth 0 returns it unchanged.
    Error e = inner;
    for (int i = 0; i < depth; ++i)
        e = e.wrapped(ErrorDomain::capture, 1000 + i, QStringLiteral("layer"));
    return e;
}

// The first callback answers whether screen capture is allowed, the second whether the microphone
// is denied; both values are captured by copy, so the queries outlive the arguments.
PermissionQueries permissions(bool screenAllowed, bool micDenied)
{
    return {[=] { return screenAllowed; }, [=] { return micDenied; }};
}

// The status defaults to 0 and the last field is left empty; the 403 case below fills all four
// fields by hand.
TranscriptionError tx(TranscriptionError::Kind kind, std::optional<Error> underlying = {}, int status = 0)
{
    return {kind, std::move(underlying), status, std::nullopt};
}

PromptGenerationError gen(PromptGenerationError::Kind kind, std::optional<Error> underlying = {}, int status = 0)
{
    return {kind, std::move(underlying), status, std::nullopt};
}

SessionError session(SessionError::Kind kind, std::optional<Error> underlying = {})
{
    return {kind, std::move(underlying)};
}

ProcessingError processing(ProcessingError::Kind kind, std::optional<Error> underlying = {})
{
    // The third field is always 0 from this helper; the disk-full test builds one with 3 directly.
    return {kind, std::move(underlying), 0};
}

// The error field accepts a plain Error or any of the typed errors made by the helpers above, each
// converted to RunError.
struct Case
{
    const char *what;
    RunError error;
    R expected;
};
} // namespace

TEST(FailureClassificationTest, KnownErrorsGiveTheirReasonWhateverThePermissions)
{
    using SK = SessionError::Kind;
    using TK = TranscriptionError::Kind;
    using PK = PromptGenerationError::Kind;
    // A network error counts as offline only when it wraps an offline URL code such as timedOut; a
    // cancelled request, no cause, a posix cause or even ENOSPC gives providerError.
    const Error timedOut = Error::url(int(UrlErrorCode::timedOut));
    const Error cancelled = Error::url(int(UrlErrorCode::cancelled));
    // ENOSPC is found whether it is the direct cause or many layers deep, yet the no-display case
    // shows a session kind that still maps to streamStartFailed with ENOSPC underneath.
    const Case cases[] = {
        // Out of space wins over every other rule.
        {"writer start, out of space", session(SK::writerFailedToStart, noSpace), R::diskFull},
        {"audio input, out of space deep down", session(SK::audioInputSetupFailed, buried(noSpace, 5)), R::diskFull},
        {"plain error, out of space", noSpace, R::diskFull},
        {"plain error, out of space 12 layers down", buried(noSpace, 12), R::diskFull},
        {"ffmpeg's ENOSPC", Error(ErrorDomain::ffmpeg, -ENOSPC, QStringLiteral("write")), R::diskFull},
        {"processing audio export out of space", processing(ProcessingError::Kind::audioExportFailed, buried(noSpace, 2)), R::diskFull},
        {"manifest write out of space", processing(ProcessingError::Kind::manifestWriteFailed, noSpace), R::diskFull},
        // Session errors.
        {"writer start", session(SK::writerFailedToStart, Error::posix(EACCES)), R::writerStartFailed},
        {"writer start, bare", session(SK::writerFailedToStart, std::nullopt), R::writerStartFailed},
        {"audio input", session(SK::audioInputSetupFailed, std::nullopt), R::microphoneUnavailable},
        {"no microphone", session(SK::noMicrophoneAvailable, std::nullopt), R::microphoneUnavailable},
        {"sound server not answering", session(SK::soundServerNotAnswering, std::nullopt), R::soundServerNotAnswering},
        {"sound server not answering the microphone's start",
         session(SK::soundServerNotAnswering, Error(ErrorDomain::audio, int(AudioErrorCode::serverNotAnswering))),
         R::soundServerNotAnswering},
        {"no sound server runs", session(SK::noSoundServer, std::nullopt), R::noSoundServer},
        {"no sound server runs for the microphone's start",
         session(SK::noSoundServer, Error(ErrorDomain::audio, 6, QStringLiteral("pa_context_connect: Connection refused"))),
         R::noSoundServer},
        {"no display", session(SK::noDisplaysAvailable, std::nullopt), R::streamStartFailed},
        {"already started", session(SK::alreadyStarted, std::nullopt), R::streamStartFailed},
        {"no display even with a wrapped ENOSPC", session(SK::noDisplaysAvailable, noSpace), R::streamStartFailed},
        // A session Lumko cannot record, whatever the permissions say.
        {"unsupported session", Error(ErrorDomain::capture, int(CaptureErrorCode::unsupportedSession)), R::unsupportedSession},
        // Transcription.
        {"transcription offline", tx(TK::network, timedOut), R::networkOffline},
        {"transcription cancelled request", tx(TK::network, cancelled), R::providerError},
        {"transcription network, nothing wrapped", tx(TK::network), R::providerError},
        {"transcription network, unreadable file", tx(TK::network, Error::posix(ENOENT)), R::providerError},
        {"transcription network wrapping ENOSPC", tx(TK::network, noSpace), R::providerError},
        {"transcription 403", TranscriptionError{TK::server, std::nullopt, 403, QStringLiteral("no")}, R::providerError},
        {"transcription decode", tx(TK::decodeFailure), R::providerError},
        {"transcription key missing", tx(TK::missingAPIKey), R::apiKeyMissing},
        {"transcription auth", tx(TK::auth), R::apiAuth},
        {"transcription rate limit", tx(TK::rateLimited), R::rateLimited},
        // Generation.
        {"generation offline", gen(PK::network, Error::url(int(UrlErrorCode::notConnectedToInternet))), R::networkOffline},
        {"generation bad response", gen(PK::network, Error::url(int(UrlErrorCode::badServerResponse))), R::providerError},
        {"generation 500", gen(PK::server, std::nullopt, 500), R::providerError},
        {"generation decode", gen(PK::decodeFailure), R::providerError},
        {"generation empty", gen(PK::emptyContent), R::providerError},
        {"generation key missing", gen(PK::missingAPIKey), R::apiKeyMissing},
        {"generation auth", gen(PK::auth), R::apiAuth},
        {"generation rate limit", gen(PK::rateLimited), R::rateLimited},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case is classified under two opposite permission answers, so any reason that
        // depended on permissions would fail one of the two checks.
        EXPECT_EQ(classifyFailure(c.error, permissions(true, false)), c.expected);
        EXPECT_EQ(classifyFailure(c.error, permissions(false, true)), c.expected);
    }
}

// A key the keyring could not give: the pill says what the keyring did, at either stage.
TEST(FailureClassificationTest, AnUnreadableKeyIsSaidAsTheKeyringFailed)
{
    using K = KeyringErrorCode;
    // Builds a keyring-domain error with the given code, so each case differs only in its code.
    const auto keyring = [](K code) { return Error(ErrorDomain::keyring, int(code), QStringLiteral("detail")); };
    struct KeyringCase
    {
        const char *what;
        std::optional<Error> underlying;
        R expected;
    };
    // Only keyring-domain codes choose a specific reason, with accessDenied giving
    // apiKeyUnreadable; the same numbers from the posix domain, invalidText or no cause at all
    // give keyringFailed.
    const KeyringCase cases[] = {
        {"no keyring runs on the desktop", keyring(K::unavailable), R::keyringUnavailable},
        {"the keyring did not answer", keyring(K::timedOut), R::keyringNotAnswering},
        {"the keyring is locked or refused", keyring(K::accessDenied), R::apiKeyUnreadable},
        {"the keyring failed otherwise", keyring(K::failed), R::keyringFailed},
        {"the stored bytes are not text", keyring(K::invalidText), R::keyringFailed},
        {"an error of another domain with the same code", Error::posix(int(K::unavailable)), R::keyringFailed},
        {"an error of another domain with the code of a refusal", Error::posix(int(K::accessDenied)), R::keyringFailed},
        {"no reason given", std::nullopt, R::keyringFailed},
    };
    for (const KeyringCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The transcription and generation errors must agree, since the reason comes only from the
        // underlying keyring error.
        EXPECT_EQ(classifyFailure(tx(TranscriptionError::Kind::apiKeyUnreadable, c.underlying)), c.expected);
        EXPECT_EQ(classifyFailure(gen(PromptGenerationError::Kind::apiKeyUnreadable, c.underlying)), c.expected);
        // With screen capture denied, an unclassified error would read screenRecordingRevoked, so
        // an equal result shows no permission query decided it.
        EXPECT_EQ(classifyFailure(tx(TranscriptionError::Kind::apiKeyUnreadable, c.underlying), permissions(false, true)), c.expected)
            << "no permission is asked";
    }
}

TEST(FailureClassificationTest, OtherErrorsAskThePermissionsAtThatMoment)
{
    // Errors with no specific rule: a capture stop, a cancellation, and processing kinds whose
    // causes are not searched for ENOSPC even when it is present.
    const RunError others[] = {
        Error(ErrorDomain::capture, 3, QStringLiteral("stream stopped")),
        Error(ErrorDomain::cancelled, 0),
        processing(ProcessingError::Kind::workingDirectoryCreationFailed, noSpace),
        processing(ProcessingError::Kind::noVideoTrack),
    };
    for (const RunError &error : others) {
        // A denied screen outweighs everything and gives screenRecordingRevoked; with the screen
        // allowed, a denied microphone gives microphoneRevoked, otherwise captureInterrupted.
        EXPECT_EQ(classifyFailure(error, permissions(true, false)), R::captureInterrupted);
        EXPECT_EQ(classifyFailure(error, permissions(true, true)), R::microphoneRevoked);
        EXPECT_EQ(classifyFailure(error, permissions(false, false)), R::screenRecordingRevoked);
        EXPECT_EQ(classifyFailure(error, permissions(false, true)), R::screenRecordingRevoked);
        // Without permission queries, the fallback is captureInterrupted.
        EXPECT_EQ(classifyFailure(error), R::captureInterrupted);
    }

    // The microphone is only asked when screen capture is allowed; known errors ask nothing.
    int screenAsked = 0;
    int micAsked = 0;
    // The counters show which queries run: the screen query answers denied, so the microphone
    // query must be skipped.
    const PermissionQueries counting{[&] { ++screenAsked; return false; }, [&] { ++micAsked; return true; }};
    classifyFailure(Error(ErrorDomain::capture, 1), counting);
    EXPECT_EQ(screenAsked, 1);
    EXPECT_EQ(micAsked, 0);
    // A known kind returns before any query, so the screen counter stays at 1.
    classifyFailure(tx(TranscriptionError::Kind::auth), counting);
    EXPECT_EQ(screenAsked, 1);
}

TEST(FailureClassificationTest, AMicrophoneOrSoundServerThatWentAwayIsSaidAsSuchUnlessItWasRefused)
{
    // What the capture reports when the source is unloaded, and when the server itself goes.
    const Case gone[] = {
        {"source unloaded", Error(ErrorDomain::audio, 12, QStringLiteral("microphone stream failed: Entity killed")),
         R::microphoneUnavailable},
        {"server gone", Error(ErrorDomain::audio, int(AudioErrorCode::serverGone), QStringLiteral("sound server connection lost")),
         R::soundServerGone},
        {"the server's own code for it, in no meaning of Lumko's",
         Error(ErrorDomain::audio, 11, QStringLiteral("Connection terminated")), R::microphoneUnavailable},
        {"that code in another domain", Error(ErrorDomain::capture, int(AudioErrorCode::serverGone)), R::captureInterrupted},
    };
    // Each audio failure keeps its own reason only while permissions allow; a denied microphone or
    // screen still takes precedence, as the last two checks show.
    for (const Case &c : gone) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classifyFailure(c.error, permissions(true, false)), c.expected);
        // Without permission queries the audio reasons stand, the same as when everything is
        // allowed.
        EXPECT_EQ(classifyFailure(c.error), c.expected);
        EXPECT_EQ(classifyFailure(c.error, permissions(true, true)), R::microphoneRevoked) << "a real refusal";
        EXPECT_EQ(classifyFailure(c.error, permissions(false, false)), R::screenRecordingRevoked);
    }
}

TEST(FailureClassificationTest, DiskFullLooksOnlyWhereItShould)
{
    using PK = ProcessingError::Kind;
    // ENOSPC under workingDirectoryCreationFailed or frameEncodingFailed is ignored, while
    // audioExportFailed is searched through 30 layers; a network generation error is not searched
    // at all.
    EXPECT_FALSE(isDiskFullError(RunError{processing(PK::workingDirectoryCreationFailed, noSpace)}));
    // audioExportFailed with no cause is not disk full, so the kind alone never decides it.
    EXPECT_FALSE(isDiskFullError(RunError{processing(PK::audioExportFailed, std::nullopt)}));
    EXPECT_FALSE(isDiskFullError(RunError{ProcessingError{PK::frameEncodingFailed, noSpace, 3}}));
    EXPECT_TRUE(isDiskFullError(RunError{processing(PK::audioExportFailed, buried(noSpace, 30))}));
    EXPECT_FALSE(isDiskFullError(RunError{gen(PromptGenerationError::Kind::network, noSpace)}));
    // Another errno buried just as deep stays false, so only ENOSPC counts.
    EXPECT_FALSE(isDiskFullError(buried(Error::posix(EIO), 4)));
    // Code 28 means out of space only in the posix domain; -28 only from FFmpeg.
    EXPECT_FALSE(isDiskFullError(Error(ErrorDomain::capture, ENOSPC)));
    EXPECT_FALSE(isDiskFullError(Error(ErrorDomain::posix, -ENOSPC)));
    EXPECT_FALSE(isDiskFullError(Error(ErrorDomain::ffmpeg, ENOSPC)));
    // A default-constructed Error is never disk full.
    EXPECT_FALSE(isDiskFullError(Error()));
}

TEST(FailureClassificationTest, OfflineMeansOneOfEightUrlCodes)
{
    using U = UrlErrorCode;
    // Each of these eight URL codes must count as offline.
    const U offline[] = {U::notConnectedToInternet, U::timedOut, U::cannotFindHost, U::cannotConnectToHost,
                         U::networkConnectionLost, U::dnsLookupFailed, U::dataNotAllowed, U::internationalRoamingOff};
    for (U code : offline)
        EXPECT_TRUE(isOfflineError(Error::url(int(code)))) << int(code);
    // Other URL failures, including cancellation, bad responses and failed authentication, must
    // not count as offline.
    const U online[] = {U::unknown, U::cancelled, U::badURL, U::badServerResponse, U::secureConnectionFailed,
                        U::httpTooManyRedirects, U::cannotParseResponse, U::userAuthenticationRequired};
    for (U code : online)
        EXPECT_FALSE(isOfflineError(Error::url(int(code)))) << int(code);
    // Same number in another domain, and an offline error wrapped in another one, are not offline.
    EXPECT_FALSE(isOfflineError(Error(ErrorDomain::posix, int(U::timedOut))));
    // isOfflineError looks only at the outer error, unlike the disk-full search, which walks
    // through wrapping layers.
    EXPECT_FALSE(isOfflineError(Error::url(int(U::timedOut)).wrapped(ErrorDomain::capture, 1)));
}
