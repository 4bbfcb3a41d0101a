#include "platform/linux/KeyringRoad.h"

bool KeyringRoad::isPlasma5(const QProcessEnvironment &environment)
{
    if (environment.value(QStringLiteral("KDE_SESSION_VERSION")) != QStringLiteral("5"))
        return false;
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    return desktops.contains(QStringLiteral("KDE")) || environment.contains(QStringLiteral("KDE_FULL_SESSION"));
}

KeyringRoad::Store KeyringRoad::choose(bool plasma5, Presence secretService, Presence kwallet)
{
    const Store preferred = plasma5 ? Store::kwallet : Store::secretService;
    const Store other = plasma5 ? Store::secretService : Store::kwallet;
    const Presence &first = plasma5 ? kwallet : secretService;
    const Presence &second = plasma5 ? secretService : kwallet;
    if (first.running)
        return preferred;
    if (second.running)
        return other;
    if (first.activatable)
        return preferred;
    if (second.activatable)
        return other;
    return Store::secretService;
}
