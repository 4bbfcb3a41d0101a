/*
 * Asks the session bus which process owns the Secret Service name and halts that process for as
 * long as the object lives.
 */
#include "support/FrozenKeyring.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>

FrozenKeyring::FrozenKeyring() : m_process(ownerPid()) {}

qint64 FrozenKeyring::ownerPid()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    if (!bus)
        return 0;
    const QDBusReply<uint> pid = bus->servicePid(QStringLiteral("org.freedesktop.secrets"));
    return pid.isValid() ? qint64(pid.value()) : 0;
}
