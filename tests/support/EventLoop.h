#pragma once

// The test's own event loop, run without letting time pass on purpose (timers and animations that
// a test depends on run on manual clocks).
namespace EventLoop {
// Handles what the loop has in hand: posted events, deferred deletions, 0 ms timers, and what
// handling them posted in turn, a few rounds deep.
void settle();
} // namespace EventLoop
