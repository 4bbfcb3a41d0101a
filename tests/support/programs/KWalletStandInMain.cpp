// KWalletStandIn as a program of its own, for a session bus that starts it when KWallet is first
// asked for (a service file naming this program), as a Plasma session starts kwalletd5. It ends
// with its bus, or when told to (SIGTERM).
#include "support/KWalletStandIn.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtDBus/QDBusConnection>

using namespace std::chrono_literals;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    KWalletStandIn wallet;
    if (!wallet.start())
        return 1;
    // Qt says nothing when the bus goes away; a started service must not outlive its session.
    QTimer busGone;
    QObject::connect(&busGone, &QTimer::timeout, &app, [] {
        if (!QDBusConnection::sessionBus().isConnected())
            QCoreApplication::quit();
    });
    busGone.start(1s);
    return app.exec();
}
