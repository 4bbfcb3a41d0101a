#pragma once

#include <QCoroTask>
#include <QDeadlineTimer>

#include <chrono>

// What the session bus says of the Secret Service once a keyring call has failed.
enum class SecretServicePresence {
    running, // a keyring owns org.freedesktop.secrets
    absent,  // no session bus, or nothing owns the name (the failed call already tried to start one)
    unknown, // the bus did not say in time
};

// Asks the session bus whether a Secret Service owns org.freedesktop.secrets now. Only the bus
// itself is asked (it answers at once even while a keyring hangs), never the keyring, and nothing
// is started. Meant for after a keyring call failed: that call has already tried to start a
// keyring, so a name nobody owns then means none runs and none could be started. Waits at most
// `limit`, and never past `deadline`. Main thread only.
class SecretServicePresenceProbe
{
public:
    static constexpr std::chrono::milliseconds limit{2000};

    static QCoro::Task<SecretServicePresence> ask(QDeadlineTimer deadline);
    // Waits until a Secret Service owns the name (at once when one does), never past `deadline`:
    // whether one does then. Starts nothing.
    static QCoro::Task<bool> waitForOwner(QDeadlineTimer deadline);
};
