/*
 * Writes widget or whole-screen grabs as PNG files into one screenshots folder. Each function
 * returns the written path, or an empty string on failure.
 */
#include "support/Screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace Screenshot {
QString directory()
{
    // Resolves to the build tree's screenshots folder; mkpath runs on every call and is a no-op
    // once it exists.
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots"));
    QDir().mkpath(path);
    return path;
}

QString saveScreen(const QString &name)
{
    const QString path = directory() + QLatin1Char('/') + name + QStringLiteral(".png");
    QScreen *screen = QGuiApplication::primaryScreen();
    // Window id 0 grabs the whole screen. There is no file when there is no primary screen.
    return screen && screen->grabWindow(0).save(path) ? path : QString();
}

QString save(QWidget *widget, const QString &name)
{
    const QString path = directory() + QLatin1Char('/') + name + QStringLiteral(".png");
    return widget->grab().save(path) ? path : QString();
}
} // namespace Screenshot
