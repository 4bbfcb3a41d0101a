#pragma once

#include "common/LogValue.h"
#include "common/Logger.h"

// The application's loggers, one per area, all under one subsystem (the app id).
//   Log::state().notice("start refused — state %1", Log::pub(name));
//   Log::capture().error("writer failed — %1", Log::priv(error.description()));
// Every interpolated value carries a privacy mark: private values (error descriptions, full
// paths, screen names, microphone ids) never leave the process unredacted.
namespace Log {
const QString &subsystem();

Logger &hotkey();
Logger &onboarding();
Logger &state();
Logger &capture();
Logger &processing();
Logger &transcription();
Logger &promptGen();
Logger &cost();
Logger &cleanup();
Logger &permissions();
Logger &history();
Logger &launchAtLogin();
Logger &ui();
Logger &crashReporting();
// The user defaults (settings.json).
Logger &defaults();
} // namespace Log
