#pragma once

#include "platform/KeyStore.h"

#include <QString>

#include <array>
#include <optional>

// Why a recording run failed. The user only ever sees one of these reasons' sentences.
enum class RecordingFailureReason {
    screenRecordingRevoked,
    microphoneRevoked,
    microphoneUnavailable,
    streamStartFailed,
    writerStartFailed,
    captureInterrupted,
    processingFailed,
    recordingTooShort,
    diskFull,
    apiKeyMissing,
    apiAuth,
    networkOffline,
    rateLimited,
    providerError,
    unsupportedSession,
    apiKeyUnreadable,    // the keyring holding the key is locked, or refused to give it
    keyringUnavailable,  // no keyring runs on this desktop to read the key from (not retried: one must be started first)
    keyringNotAnswering, // the keyring holding the key did not answer in time
    keyringFailed,       // the keyring holding the key failed otherwise
    soundServerNotAnswering, // the microphone cannot start for the sound server does not answer
    soundServerGone,         // the sound server stopped (or restarted) during the recording
    noSoundServer,           // the microphone cannot start for no sound server runs
};

inline constexpr std::array allRecordingFailureReasons{
    RecordingFailureReason::screenRecordingRevoked, RecordingFailureReason::microphoneRevoked,
    RecordingFailureReason::microphoneUnavailable,  RecordingFailureReason::streamStartFailed,
    RecordingFailureReason::writerStartFailed,      RecordingFailureReason::captureInterrupted,
    RecordingFailureReason::processingFailed,       RecordingFailureReason::recordingTooShort,
    RecordingFailureReason::diskFull,               RecordingFailureReason::apiKeyMissing,
    RecordingFailureReason::apiAuth,                RecordingFailureReason::networkOffline,
    RecordingFailureReason::rateLimited,            RecordingFailureReason::providerError,
    RecordingFailureReason::unsupportedSession,
    RecordingFailureReason::apiKeyUnreadable,       RecordingFailureReason::keyringUnavailable,
    RecordingFailureReason::keyringNotAnswering,    RecordingFailureReason::keyringFailed,
    RecordingFailureReason::soundServerNotAnswering, RecordingFailureReason::soundServerGone,
    RecordingFailureReason::noSoundServer,
};

namespace FailureReason {
// The sentence shown in the pill. A keyring's failure names `keyStore`, the store it came from
// while two were there.
QString message(RecordingFailureReason reason, std::optional<KeyStore> keyStore = std::nullopt);
// The case name, as printed in log lines and sent as the crash-report tag "errorCode".
QString name(RecordingFailureReason reason);
// Failures worth a crash report (session start, transcription and generation stages).
bool isReportable(RecordingFailureReason reason);
// Failures the user may retry from the pill.
bool isRetryable(RecordingFailureReason reason);
} // namespace FailureReason
