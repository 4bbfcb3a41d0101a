#pragma once

#include "platform/linux/LibsecretCall.h"

#include <QCoroTask>
#include <QDeadlineTimer>

#include <optional>

// GLib's shared connection to the session bus: the one libsecret's calls go through. GLib makes it
// raise SIGTERM when the bus goes away (the session ends, or its bus crashed), which would end
// Lumko with no word; taken here, it leaves the process running, and calls on it fail as they do
// with no keyring. GLib keeps that connection only while something holds it, and one it makes
// afresh (after the last holder let go) raises SIGTERM again: so each connection libsecret takes
// is taken here first, and held until libsecret holds it too. Main thread only.
namespace GlibSessionBus {
using Connection = LibsecretCall::Owned<GDBusConnection>;

// The connection, made when there is none, set not to end the process; an empty one when there is
// no session bus to connect to (libsecret then says why). None when GLib had not made it by the
// deadline.
QCoro::Task<std::optional<Connection>> take(QDeadlineTimer deadline);
} // namespace GlibSessionBus
