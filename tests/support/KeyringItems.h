#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <string>

// One item of the desktop's keyring as the Secret Service itself shows it: every attribute it
// carries (xdg:schema too), its label and its secret.
struct KeyringItem
{
    QString path;
    QString label;
    QMap<QString, QString> attributes;
    QByteArray secret;
};

// The items of the headless desktop's keyring (scripts/headless-desktop) whose attributes include
// `attributes`, locked ones left out, in the order of their paths. Asked over the session bus,
// each call waiting at most a few seconds. Main thread.
namespace KeyringItems {
QList<KeyringItem> find(const QMap<QString, QString> &attributes);
// Runs a `secret-tool ...` line with sh as a user does, `secret` on its standard input (where
// `secret-tool store` reads it from). None when it succeeded; else what went wrong, with its output.
std::optional<std::string> runSecretTool(const QString &line, const QByteArray &secret);
} // namespace KeyringItems
