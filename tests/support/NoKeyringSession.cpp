#include "support/NoKeyringSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {
const QString childVariable = QStringLiteral("LUMKO_NO_KEYRING_CHILD");

// Runs the test on a new bus whose service folder holds `services` (file name, contents).
std::optional<int> runOnBus(const QString &testName, const QList<std::pair<QString, QString>> &variables, int timeoutMs,
                            const QList<std::pair<QString, QByteArray>> &services)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("services")))
        return std::nullopt;
    for (const auto &[name, contents] : services) {
        QFile service(dir.filePath(QStringLiteral("services/") + name));
        if (!service.open(QIODevice::WriteOnly) || service.write(contents) != contents.size())
            return std::nullopt;
    }
    QFile config(dir.filePath(QStringLiteral("session.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return std::nullopt;
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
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
)").arg(dir.path(), dir.filePath(QStringLiteral("services"))).toUtf8());
    config.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childVariable, QStringLiteral("1"));
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral("dbus-run-session"), {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--"),
                                                      QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + testName});
    if (!child.waitForFinished(timeoutMs)) {
        child.terminate(); // dbus-run-session ends its bus and the test with it
        if (!child.waitForFinished(10000))
            child.kill();
        return std::nullopt;
    }
    return child.exitStatus() == QProcess::NormalExit ? std::optional<int>(child.exitCode()) : std::nullopt;
}
} // namespace

bool NoKeyringSession::isChild() { return qEnvironmentVariableIsSet(childVariable.toLatin1().constData()); }

std::optional<int> NoKeyringSession::run(const QString &testName, const QList<std::pair<QString, QString>> &variables, int timeoutMs)
{
    return runOnBus(testName, variables, timeoutMs, {});
}

std::optional<int> NoKeyringSession::runWithStartableKeyring(const QString &testName, const QString &keyringHome,
                                                             const QList<std::pair<QString, QString>> &variables, int timeoutMs)
{
    // The keyring's folders are its own, so it neither joins the desktop's keyring daemon (found
    // through the runtime folder) nor reads its keyrings.
    const QDir home(keyringHome);
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!home.mkpath(QStringLiteral("runtime")) || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return std::nullopt;
    const QString service = QStringLiteral("[D-BUS Service]\nName=org.freedesktop.secrets\n"
                                           "Exec=/usr/bin/env HOME=%1 XDG_DATA_HOME=%1/data XDG_RUNTIME_DIR=%2 "
                                           "/usr/bin/gnome-keyring-daemon --start --foreground --components=secrets\n")
                                .arg(keyringHome, runtime);
    return runOnBus(testName, variables, timeoutMs, {{QStringLiteral("org.freedesktop.secrets.service"), service.toUtf8()}});
}
