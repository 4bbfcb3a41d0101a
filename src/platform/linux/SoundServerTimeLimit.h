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
// How long a server that answered the permission check late may leave the question asked ahead
// of it open and still count as slow, not stuck: meanwhile a check takes the answer before it. A
// server that answers at all takes no longer than about this over a question, even on a loaded
// machine.
inline constexpr std::chrono::milliseconds slowAnswer{2000};
// A microphone capture getting under way (connection and record stream, off the main thread): how
// long the server may leave one of its steps unanswered, as long as the permission check lets a
// slow server take over a question. Each answer gives the next step as long again, so a slow server
// starts a recording and only one that stops answering fails it. A quit meanwhile lets the start
// finish: at most this long after the server's last answer.
inline constexpr std::chrono::milliseconds captureStep = slowAnswer;
} // namespace SoundServerTimeLimit
