#include "BuildInfo.h"
#include "program/LumkoApp.h"
#include "app/SingleInstanceLock.h"
#include "common/Log.h"
#include "platform/linux/SessionSupport.h"
#include "platform/linux/TerminationSignals.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "status/DarkAppearance.h"
#include "widgets/LineBalancer.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {
// Started from a menu or at login, Lumko has no terminal to say why it can't start: the reason is
// also shown in a small window of its own look.
void showStartFailure(int &argc, char **argv, const QString &text)
{
    QApplication app(argc, argv);
    DarkAppearance::apply();
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumko can’t start"), text, QMessageBox::Close);
    LineBalancer::balanceLabelsIn(box);
    box.exec();
}
} // namespace

int main(int argc, char **argv)
{
    // A file that would grow past the size limit of this process fails that write (EFBIG, "File
    // too large"), and the error is handled where it happens, instead of ending Lumko at once.
    std::signal(SIGXFSZ, SIG_IGN);

    QApplication::setApplicationName(QStringLiteral("Lumko"));
    QApplication::setOrganizationName(QStringLiteral("Lumko"));
    QApplication::setApplicationVersion(QString::fromLatin1(BuildInfo::shortVersion));
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // First of all, before the display is even opened: a second instance ends here, before it
    // touches the first one's files.
    SingleInstanceLock instanceLock;
    if (const auto outcome = instanceLock.acquire(); outcome != SingleInstanceLock::Outcome::acquired) {
        std::fprintf(stderr, "%s\n", qPrintable(instanceLock.refusalMessage()));
        if (outcome == SingleInstanceLock::Outcome::failed && !SessionSupport::hasNoDisplay(environment))
            showStartFailure(argc, argv, instanceLock.refusalMessage());
        return 1;
    }

    // Without any display Lumko still starts (with nothing on screen), so that it can say why it
    // cannot record.
    if (SessionSupport::hasNoDisplay(environment) && !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // A tray application: closing a window never ends it.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window, pop-up, dialog and tooltip Lumko shows draws in the one dark look.
    DarkAppearance::apply();
    Log::state().notice("Lumko %1 started", Log::pub(QString::fromLatin1(BuildInfo::shortVersion)));

    OpenAIClient::Settings serviceSettings = OpenAIClient::defaultSettings();
#ifdef LUMKO_TEST_BUILD
    // Only the test build of the application may be aimed at another service (a loopback fake);
    // the shipped program always talks to the service it was built for.
    if (const QString testBase = qEnvironmentVariable("LUMKO_TEST_API_BASE_URL"); !testBase.isEmpty())
        serviceSettings.baseUrl = QUrl(testBase);
#endif

    // The one place the system's services are made; everything else is handed them.
    LumkoApp lumko(LumkoApp::servicesOver(LinuxPlatform::assemble(environment), std::move(serviceSettings)));
    // SIGTERM, SIGINT and SIGHUP end Lumko as Quit does, through the event loop.
    const TerminationSignals termination([](int signal) {
        Log::state().notice("signal %1: quitting", Log::pub(qint64(signal)));
        QCoreApplication::quit();
    });
    QTimer::singleShot(0, &lumko, &LumkoApp::applicationDidFinishLaunching);
    const int status = app.exec();
    lumko.applicationWillTerminate();
    return status;
}
