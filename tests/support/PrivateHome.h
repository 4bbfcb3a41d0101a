#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// A home folder of a test's own for a child run: the variables that point the child's home and
// XDG folders into `path`, and a look at what the run left there.
namespace PrivateHome {
QList<std::pair<QString, QString>> variables(const QString &path);
// variables(), and the ones that make the child's session a Plasma 5 one or a GNOME one.
QList<std::pair<QString, QString>> desktopVariables(const QString &path, bool plasma5);
// The files under `path` (hidden ones too) that hold `bytes`.
QStringList filesHolding(const QString &path, const QByteArray &bytes);
} // namespace PrivateHome
