#pragma once

#include "app/PermissionQueries.h"
#include "app/RecordingFailureReason.h"
#include "pipeline/RunError.h"
#include "platform/KeyStore.h"

#include <optional>

// The one place where an error of a run becomes the reason the user sees.

// Turns any run error into a reason. Pure except for the two permission queries, which are only
// asked when the error is none of the known kinds (screen first, then microphone). Of those, an
// error of the microphone itself (the "audio" domain) that no refusal explains means the
// microphone went away; anything else is an interrupted capture.
RecordingFailureReason classifyFailure(const RunError &error, const PermissionQueries &permissions = {});

// The key store a keyring that could not give the key was, when two were there (KeyStoreError);
// none for every other error.
std::optional<KeyStore> failedKeyStore(const RunError &error);

// True when the error, or an error it wraps, means the disk is out of space: ENOSPC (posix 28),
// also when FFmpeg hands it over as AVERROR(ENOSPC) (ffmpeg -28). Session errors count only
// through the error they carry; of the processing errors only audioExportFailed and
// manifestWriteFailed are looked into; service errors never count.
bool isDiskFullError(const RunError &error);
bool isDiskFullError(const Error &error);

// True when the error is a URL-loading error meaning the service could not be reached.
bool isOfflineError(const Error &error);
