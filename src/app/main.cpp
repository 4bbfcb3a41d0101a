#include "BuildInfo.h"
#include "app/LumkoApp.h"
#include "app/LiveRunServices.h"
#include "app/SingleInstanceLock.h"
#include "common/Log.h"
#include "pipeline/RecordingSessionAdapter.h"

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

    OpenAIClient::Settings serviceSettings = OpenAIClient::defaultSettings();
#ifdef LUMKO_TEST_BUILD
    // Only the test build of the application may be aimed at another service (a loopback fake);
    // the shipped program always talks to the service it was built for.
    if (const QString testBase = qEnvironmentVariable("LUMKO_TEST_API_BASE_URL"); !testBase.isEmpty())
        serviceSettings.baseUrl = QUrl(testBase);
#endif

    LumkoApp::Services services;
    services.makeSession = RecordingSessionAdapter::factory();
    services.run = makeLiveRunServices(serviceSettings);
    services.validateKey = [serviceSettings](QString key) -> QCoro::Task<KeyValidationResult> {
        const OpenAIClient client({}, serviceSettings); // checks the typed key, reads no stored one
        co_return co_await client.validateKey(std::move(key));
    };
    LumkoApp lumko(std::move(services));
    QTimer::singleShot(0, &lumko, &LumkoApp::applicationDidFinishLaunching);
    return app.exec();
}
