#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A private D-Bus session that can start only the services a test gives it. A test runs one of
// its own tests again in a child process on such a bus (dbus-run-session), keeping this one's
// display and sound server:
//     if (!PrivateSessionBus::isChild())
//         return EXPECT_EQ(PrivateSessionBus::run("Suite.Test", {}, {{"org.example.Name", "exec my-daemon"}}), 0);
namespace PrivateSessionBus {
// A service the bus starts when asked for `name`: a shell script that ends up owning the name.
struct Service
{
    QString name;
    QString script;
};

// Whether this process is such a child.
bool isChild();
// In such a child: ends its bus, as a session's bus goes away when the session ends or the bus
// crashes. True once the bus is gone and this process's Qt connection to it has seen it close.
bool end();
// Runs `testName` ("Suite.Test") in a child on a new bus that can start `services`, with
// `variables` added to its environment, its output forwarded to this one's. Its exit code; none
// when it did not end in time.
std::optional<int> run(const QString &testName, const QList<std::pair<QString, QString>> &variables, const QList<Service> &services = {},
                       int timeoutMs = 180000);
} // namespace PrivateSessionBus
