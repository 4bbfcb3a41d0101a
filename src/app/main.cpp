#include "BuildInfo.h"
#include "common/Log.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumko"));
    QApplication::setOrganizationName(QStringLiteral("Lumko"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::shortVersion));
    QApplication::setQuitOnLastWindowClosed(false);
    Log::state().notice("Lumko %1 started", Log::pub(QString::fromLatin1(BuildInfo::shortVersion)));
    return app.exec();
}
