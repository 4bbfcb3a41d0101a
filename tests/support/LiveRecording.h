#pragma once

#include "app/AppState.h"

#include <gtest/gtest.h>

namespace LiveRecording {
// Records the whole screen with the default microphone for `seconds` (past the first frame time,
// 2 s, by default), stops, and waits until the run has ended, done or failed.
::testing::AssertionResult recordUntilTheRunEnds(AppState &app, double seconds = 2.5);
} // namespace LiveRecording
