#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "platform/linux/LibsecretCall.h"

// The one connection to the Secret Service that this process keeps: a Secret Service proxy of
// Lumko's own (not libsecret's shared one) with the session it opened on the keyring daemon, kept
// only once both are set up. Connecting asks the bus for the Secret Service, which starts a keyring
// that can be started: only a key call connects. A keyring daemon that ended and started again does
// not know that session, and libsecret goes on using it: every call fails until the connection is
// made afresh. Main thread only.
namespace LibsecretConnection {
// The connection, made (with its session) when there is none, before the deadline. Fails with the
// keyring error the failure stands for; timedOut at the deadline, the time limit being `timeout`.
// A setup cut short at the deadline leaves nothing behind for the next call.
QCoro::Task<Result<LibsecretCall::Owned<SecretService>, Error>> get(QDeadlineTimer deadline, std::chrono::milliseconds timeout);
// Drops the connection: the next call connects and opens a session anew. Safe at any time; calls
// under way keep what they hold.
void drop();
// The error of a call that did not answer within `timeout`.
Error timedOut(std::chrono::milliseconds timeout);
} // namespace LibsecretConnection
