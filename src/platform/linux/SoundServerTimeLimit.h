#pragma once

#include <chrono>

// How long Lumko waits for the sound server wherever something waits on it. A server that accepts
// connections but does not answer (stopped, hung) must never hold up the application: past these
// limits it counts as a server that is not there, and the question stays open so that its late
// answer is still taken.
namespace SoundServerTimeLimit {
// An answer the main thread waits for: the permission check, the first device list, a fresh look
// at the devices when a list of them opens.
inline constexpr std::chrono::milliseconds answer{500};
// How long the permission check keeps a question the server left unanswered: until then its late
// answer is still taken, after it a fresh question is asked. libpulse itself gives up on a
// connection after about as long.
inline constexpr std::chrono::milliseconds giveUp{30000};
// How long a late answer of the permission check stays true enough to be taken: the server said
// it after the check stopped waiting, and a microphone may have come or gone since. Polls come
// a second apart, so an answer between two of them is taken; an older one is asked again.
inline constexpr std::chrono::milliseconds freshAnswer{3000};
// A microphone capture getting under way (connection and record stream), off the main thread.
// Short enough that a quit meanwhile, which lets it finish, still ends the application in time.
inline constexpr std::chrono::milliseconds captureStart{1000};
} // namespace SoundServerTimeLimit
