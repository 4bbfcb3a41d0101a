/*
 * Reruns one test of this test program in a child process with the current environment plus
 * `variables`, output forwarded, and returns its exit code.
 */
#include "support/ChildTestRun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace ChildTestRun {
std::optional<int> run(const QString &testName, const QList<std::pair<QString, QString>> &variables, int timeoutMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A name that is already set, or given twice, takes the last value, since insert replaces it.
    for (const auto &[name, value] : variables)
        environment.insert(name, value);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testName});
    if (!child.waitForFinished(timeoutMs))
        return std::nullopt;
    return child.exitCode();
}
} // namespace ChildTestRun
