#include "support/PrivateHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

QList<std::pair<QString, QString>> PrivateHome::variables(const QString &path)
{
    const QDir home(path);
    return {{QStringLiteral("HOME"), path},
            {QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config"))},
            {QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data"))},
            {QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache"))}};
}

QStringList PrivateHome::filesHolding(const QString &path, const QByteArray &bytes)
{
    QStringList holding;
    QDirIterator files(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be read may hold it too.
        if (!file.open(QIODevice::ReadOnly) || file.readAll().contains(bytes))
            holding << file.fileName();
    }
    return holding;
}
