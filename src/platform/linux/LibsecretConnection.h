#pragma once

// The one connection to the Secret Service that libsecret keeps for the whole process (its default
// service, with the session it opened on the keyring daemon); QtKeychain's calls go through it. A
// keyring daemon that ended and started again does not know that session, and libsecret goes on
// using it: every call fails until the connection is made afresh.
namespace LibsecretConnection {
// Drops the connection: the next keyring call connects and opens a session anew. Safe at any time;
// calls under way keep what they hold. Main thread.
void drop();
} // namespace LibsecretConnection
