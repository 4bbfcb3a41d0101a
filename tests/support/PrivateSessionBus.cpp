/*
 * Reruns a single test in a child process under dbus-run-session, with a bus configuration written
 * to a temporary folder. run() writes one start script and one .service file per service, plus a
 * session.conf that listens in that folder and starts services only from there. It then starts the
 * child with a marker variable and waits for it to end. isChild() reads the marker. end(), called
 * in the child, stops the bus daemon and waits until Qt's session connection notices. The folder
 * lives until run() returns.
 */
#include "support/PrivateSessionBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusReply>

#include <signal.h>

namespace {
// Only its presence marks a child, not its value.
const QString childVariable = QStringLiteral("LUMKO_PRIVATE_BUS_CHILD");

bool write(const QString &path, const QString &text, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        return false;
    file.close();
    // Empty permissions leave the file's mode as it was created.
    return !permissions || file.setPermissions(permissions);
}
} // namespace

bool PrivateSessionBus::isChild() { return qEnvironmentVariableIsSet(childVariable.toLatin1().constData()); }

bool PrivateSessionBus::end()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    // Only a child does this, so a test never stops the bus of the session it runs in.
    if (!isChild() || !bus)
        return false;
    // The bus answers for itself with the daemon's own process.
    const QDBusReply<uint> daemon = bus->servicePid(QStringLiteral("org.freedesktop.DBus"));
    if (!daemon.isValid() || ::kill(pid_t(daemon.value()), SIGTERM) != 0)
        return false;
    // Qt notices the closed connection asynchronously, so this waits up to 10 s for it.
    return QTest::qWaitFor([] { return !QDBusConnection::sessionBus().isConnected(); }, 10000);
}

std::optional<int> PrivateSessionBus::run(const QString &testName, const QList<std::pair<QString, QString>> &variables,
                                          const QList<Service> &services, int timeoutMs)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // The services folder is made even when no services are given, leaving the bus a service
    // directory that can start nothing.
    if (!dir.isValid() || !folder.mkdir(QStringLiteral("services")))
        return std::nullopt;
    for (const Service &service : services) {
        const QString script = dir.filePath(service.name + QStringLiteral(".sh"));
        const auto runnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        // Each script is runnable by its owner only. The .service file names it by absolute path
        // in Exec.
        if (!write(script, QStringLiteral("#!/bin/sh\n") + service.script + QLatin1Char('\n'), runnable)
            || !write(dir.filePath(QStringLiteral("services/") + service.name + QStringLiteral(".service")),
                      QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(service.name, script)))
            return std::nullopt;
    }
    // The policy lets any client own any name and send to any destination, so the test and the
    // services it starts can work on this bus.
    const bool configured = write(dir.filePath(QStringLiteral("session.conf")), QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <servicedir>%2</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)").arg(dir.path(), dir.filePath(QStringLiteral("services"))));
    if (!configured)
        return std::nullopt;

    QProcess child;
    // The child inherits this process's whole environment, including display and sound server. The
    // marker and then `variables` are added on top, and insert replaces an existing value.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, QStringLiteral("1"));
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // The same executable, limited by the filter to the one test.
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--config-file=") + dir.filePath(QStringLiteral("session.conf")), QStringLiteral("--"),
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + testName});
    if (!child.waitForFinished(timeoutMs)) {
        child.terminate(); // dbus-run-session ends its bus and the test with it
        if (!child.waitForFinished(10000))
            child.kill();
        return std::nullopt;
    }
    // A crash or signal gives no result, just as a timeout does. Otherwise the test's exit code,
    // which is 0 when it passed.
    return child.exitStatus() == QProcess::NormalExit ? std::optional<int>(child.exitCode()) : std::nullopt;
}
