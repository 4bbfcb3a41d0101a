/*
 * Turns a RecordingFailureReason into the four things the rest of the app asks of it: the sentence
 * shown to the user, the stable case name, whether the failure is worth a crash report, and
 * whether the user may retry it. Only the keyring reasons read the optional KeyStore, so the
 * message can name the store that failed. Keyring and sound-server wording comes from KeyringText
 * and SoundServerText, so the same state reads the same wherever it shows. Each function switches
 * over the enumerators and falls back to an empty or false answer.
 */
#include "app/RecordingFailureReason.h"

#include "app/KeyringText.h"
#include "app/SoundServerText.h"

namespace FailureReason {

// keyStore affects only apiKeyUnreadable, keyringUnavailable, keyringNotAnswering and
// keyringFailed; every other reason returns fixed text whatever is passed.
QString message(RecordingFailureReason reason, std::optional<KeyStore> keyStore)
{
    // The switch has no default, so a new enumerator without a case here reaches the empty return
    // below and shows an empty pill.
    switch (reason) {
    case RecordingFailureReason::screenRecordingRevoked: return QStringLiteral("Screen Recording permission was revoked.");
    case RecordingFailureReason::microphoneRevoked: return QStringLiteral("Microphone permission was revoked.");
    case RecordingFailureReason::microphoneUnavailable: return QStringLiteral("Selected microphone isn’t available.");
    case RecordingFailureReason::streamStartFailed: return QStringLiteral("Couldn’t start screen capture.");
    case RecordingFailureReason::writerStartFailed: return QStringLiteral("Couldn’t open the recording file.");
    case RecordingFailureReason::captureInterrupted: return QStringLiteral("Recording was interrupted.");
    case RecordingFailureReason::processingFailed: return QStringLiteral("Couldn’t process the recording.");
    case RecordingFailureReason::recordingTooShort: return QStringLiteral("Recording was too short — try again.");
    case RecordingFailureReason::diskFull: return QStringLiteral("Your computer is out of storage — free up space and try again.");
    case RecordingFailureReason::apiKeyMissing: return QStringLiteral("Add your OpenAI API key in Settings to generate prompts.");
    case RecordingFailureReason::apiAuth: return QStringLiteral("OpenAI rejected your API key — check it in Settings.");
    case RecordingFailureReason::networkOffline: return QStringLiteral("Couldn’t reach OpenAI — check your connection.");
    case RecordingFailureReason::rateLimited: return QStringLiteral("Hit OpenAI’s rate limit — try again in a minute.");
    case RecordingFailureReason::providerError: return QStringLiteral("OpenAI returned an error — try again.");
    case RecordingFailureReason::unsupportedSession: return QStringLiteral("Lumko needs an X11 session to record the screen.");
    case RecordingFailureReason::apiKeyUnreadable:
        // The %1 is filled by KeyringText from keyStore, which may be nullopt, with "the keyring"
        // given alongside it.
        return QStringLiteral("Couldn’t read your API key from %1 — unlock it and try again.")
            .arg(KeyringText::keyring(keyStore, QStringLiteral("the keyring")));
    case RecordingFailureReason::keyringUnavailable:
        // One of two stores not running is not "no keyring": the other one runs.
        if (keyStore)
            return KeyringText::keyringStart(keyStore, {}) + QStringLiteral(" isn’t running — start it, then record again.");
        // With no store named, the sentence lists both stores the key may live in.
        return QStringLiteral("No keyring is running — Lumko keeps your key only in GNOME Keyring or KWallet.");
    case RecordingFailureReason::keyringNotAnswering:
        return KeyringText::keyringStart(keyStore, QStringLiteral("your keyring")) + QStringLiteral(" did not answer — try again.");
    case RecordingFailureReason::keyringFailed:
        return QStringLiteral("Couldn’t read your API key — %1 failed. Try again.")
            .arg(KeyringText::keyring(keyStore, QStringLiteral("the keyring")));
    case RecordingFailureReason::soundServerNotAnswering: return SoundServerText::notAnswering();
    case RecordingFailureReason::soundServerGone: return SoundServerText::stoppedWhileRecording();
    // Said as the settings and the setup say it, where the same state shows.
    case RecordingFailureReason::noSoundServer: return SoundServerText::noMicrophone();
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return {};
}

// Returns each enumerator's own spelling, for example diskFull gives "diskFull". Renaming an
// enumerator without changing its string here keeps old log and crash-tag values, and changing the
// string changes what those tags say.
QString name(RecordingFailureReason reason)
{
    switch (reason) {
    case RecordingFailureReason::screenRecordingRevoked: return QStringLiteral("screenRecordingRevoked");
    case RecordingFailureReason::microphoneRevoked: return QStringLiteral("microphoneRevoked");
    case RecordingFailureReason::microphoneUnavailable: return QStringLiteral("microphoneUnavailable");
    case RecordingFailureReason::streamStartFailed: return QStringLiteral("streamStartFailed");
    case RecordingFailureReason::writerStartFailed: return QStringLiteral("writerStartFailed");
    case RecordingFailureReason::captureInterrupted: return QStringLiteral("captureInterrupted");
    case RecordingFailureReason::processingFailed: return QStringLiteral("processingFailed");
    case RecordingFailureReason::recordingTooShort: return QStringLiteral("recordingTooShort");
    case RecordingFailureReason::diskFull: return QStringLiteral("diskFull");
    case RecordingFailureReason::apiKeyMissing: return QStringLiteral("apiKeyMissing");
    case RecordingFailureReason::apiAuth: return QStringLiteral("apiAuth");
    case RecordingFailureReason::networkOffline: return QStringLiteral("networkOffline");
    case RecordingFailureReason::rateLimited: return QStringLiteral("rateLimited");
    case RecordingFailureReason::providerError: return QStringLiteral("providerError");
    case RecordingFailureReason::unsupportedSession: return QStringLiteral("unsupportedSession");
    case RecordingFailureReason::apiKeyUnreadable: return QStringLiteral("apiKeyUnreadable");
    case RecordingFailureReason::keyringUnavailable: return QStringLiteral("keyringUnavailable");
    case RecordingFailureReason::keyringNotAnswering: return QStringLiteral("keyringNotAnswering");
    case RecordingFailureReason::keyringFailed: return QStringLiteral("keyringFailed");
    case RecordingFailureReason::soundServerNotAnswering: return QStringLiteral("soundServerNotAnswering");
    case RecordingFailureReason::soundServerGone: return QStringLiteral("soundServerGone");
    case RecordingFailureReason::noSoundServer: return QStringLiteral("noSoundServer");
    }
    return {};
}

// Exactly six reasons are reportable. Every other reason returns false through the default,
// including any enumerator added later until it is listed here. Examples are permission loss, disk
// full, API-key and network problems, keyring and sound-server states, and a recording that was
// too short.
bool isReportable(RecordingFailureReason reason)
{
    switch (reason) {
    case RecordingFailureReason::microphoneUnavailable:
    case RecordingFailureReason::streamStartFailed:
    case RecordingFailureReason::writerStartFailed:
    case RecordingFailureReason::captureInterrupted:
    case RecordingFailureReason::processingFailed:
    case RecordingFailureReason::providerError:
        return true;
    default:
        return false;
    }
}

// The six retryable reasons are the transient service and keyring ones. keyringUnavailable is left
// out because a keyring must be started before a retry can succeed. providerError is both
// retryable and reportable.
bool isRetryable(RecordingFailureReason reason)
{
    return reason == RecordingFailureReason::networkOffline || reason == RecordingFailureReason::rateLimited
        || reason == RecordingFailureReason::providerError || reason == RecordingFailureReason::apiKeyUnreadable
        || reason == RecordingFailureReason::keyringNotAnswering || reason == RecordingFailureReason::keyringFailed;
}
} // namespace FailureReason
