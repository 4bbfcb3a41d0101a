#include "BuildInfo.h"
#include "app/LumkoApp.h"
#include "app/PipelineStandIn.h"
#include "app/SingleInstanceLock.h"
#include "common/Log.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication::setApplicationName(QStringLiteral("Lumko"));
    QApplication::setOrganizationName(QStringLiteral("Lumko"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::shortVersion));

    // First of all, before the display is even opened: a second instance ends here, before it
    // touches the first one's files.
    SingleInstanceLock instanceLock;
    if (instanceLock.acquire() != SingleInstanceLock::Outcome::acquired) {
        std::fprintf(stderr, "%s\n", qPrintable(instanceLock.refusalMessage()));
        return 1;
    }

    QApplication app(argc, argv);
    // A tray application: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    Log::state().notice("Lumko %1 started", Log::pub(QString::fromLatin1(BuildInfo::shortVersion)));

    // The recording session and the run's services join here once this build carries them.
    LumkoApp::Services services;
    services.makeSession = PipelineStandIn::sessionFactory();
    services.run = PipelineStandIn::runServices();
    LumkoApp lumko(std::move(services));
    QTimer::singleShot(0, &lumko, &LumkoApp::applicationDidFinishLaunching);
    return app.exec();
}
