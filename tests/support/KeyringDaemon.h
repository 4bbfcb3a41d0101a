#pragma once

// The desktop's keyring daemon: the gnome-keyring-daemon that scripts/headless-desktop started and
// that owns org.freedesktop.secrets on this session bus.
namespace KeyringDaemon {
// Ends the daemon and starts another in its place, unlocked with the desktop's throw-away
// password, as a user's session does when the keyring daemon restarts (after an update, a crash,
// or by hand). The items stay: the daemon keeps them on disk. True once the new daemon owns the
// name and its login collection is unlocked. Main thread.
bool restart();
} // namespace KeyringDaemon
