#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A desktop without a keyring: a private D-Bus session whose only service folder is empty, so no
// Secret Service runs on it and none can be started. A test runs one of its own tests again in a
// child process on such a bus (dbus-run-session), keeping this one's display and sound server:
//     if (!NoKeyringSession::isChild())
//         return EXPECT_EQ(NoKeyringSession::run("Suite.Test"), 0);
namespace NoKeyringSession {
// Whether this process is such a child.
bool isChild();
// Runs `testName` ("Suite.Test") in a child on a new bus, with `variables` added to its
// environment, its output forwarded to this one's. Its exit code; none when it did not end in time.
std::optional<int> run(const QString &testName, const QList<std::pair<QString, QString>> &variables = {}, int timeoutMs = 180000);
// Runs `testName` as run() does, on a bus that can start a gnome-keyring of its own (its home and
// runtime folders under `keyringHome`), as a session does before anything asked for a keyring:
// none runs until a call to the Secret Service starts it.
std::optional<int> runWithStartableKeyring(const QString &testName, const QString &keyringHome,
                                           const QList<std::pair<QString, QString>> &variables = {}, int timeoutMs = 180000);
} // namespace NoKeyringSession
