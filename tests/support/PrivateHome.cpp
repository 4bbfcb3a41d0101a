/*
 * Builds the environment that points a child run's HOME and its XDG config, data and cache folders
 * inside a given path. It can add the variables that mark the session as Plasma 5 or GNOME. It
 * also scans a folder tree for files whose contents include given bytes.
 */
#include "support/PrivateHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QList<std::pair<QString, QString>> PrivateHome::variables(const QString &path)
{
    const QDir home(path);
    // The XDG folders are only named here, not created.
    return {{QStringLiteral("HOME"), path},
            {QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config"))},
            {QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data"))},
            {QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache"))}};
}

QStringList PrivateHome::filesHolding(const QString &path, const QByteArray &bytes)
{
    QStringList holding;
    // Hidden files have to be asked for, since QDir::Files alone skips them. Subfolders are walked
    // too.
    QDirIterator files(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be read may hold it too.
        if (!file.open(QIODevice::ReadOnly) || file.readAll().contains(bytes))
            holding << file.fileName();
    }
    return holding;
}

QList<std::pair<QString, QString>> PrivateHome::desktopVariables(const QString &path, bool plasma5)
{
    QList<std::pair<QString, QString>> all = variables(path);
    // Plasma 5 needs three variables. GNOME needs only XDG_CURRENT_DESKTOP.
    if (plasma5)
        all << std::pair(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"))
            << std::pair(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"))
            << std::pair(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
    else
        all << std::pair(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    return all;
}
