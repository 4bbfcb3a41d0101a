#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// One test of the running test program run again in a child process with more environment (a
// scale factor, a flag that tells the child it is one), its output forwarded to this one's.
namespace ChildTestRun {
// `testName` is "Suite.Test". The child's exit code; none when it did not end within `timeoutMs`.
std::optional<int> run(const QString &testName, const QList<std::pair<QString, QString>> &variables, int timeoutMs = 120000);
} // namespace ChildTestRun
