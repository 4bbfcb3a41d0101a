#include "platform/linux/KeyringRoad.h"

bool KeyringRoad::isPlasma5(const QProcessEnvironment &environment)
{
    if (environment.value(QStringLiteral("KDE_SESSION_VERSION")) != QStringLiteral("5"))
        return false;
    const QStringList desktops = environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(QLatin1Char(':'));
    return desktops.contains(QStringLiteral("KDE")) || environment.contains(QStringLiteral("KDE_FULL_SESSION"));
}

KeyringRoad::Road KeyringRoad::choose(bool plasma5, Presence secretService, Presence kwallet)
{
    const KeyStore own = plasma5 ? KeyStore::kwallet : KeyStore::secretService;
    const KeyStore other = plasma5 ? KeyStore::secretService : KeyStore::kwallet;
    const Presence &ownPresence = plasma5 ? kwallet : secretService;
    const Presence &otherPresence = plasma5 ? secretService : kwallet;
    if (ownPresence.running || ownPresence.activatable)
        return {own, otherPresence.running ? std::optional(other) : std::nullopt};
    // A Plasma 5 session with no KWallet at all keeps its keys in the Secret Service, as QtKeychain
    // 0.13 did there: that is the desktop's own store then, and is started when needed.
    if (otherPresence.running || (plasma5 && otherPresence.activatable))
        return {other, std::nullopt};
    return {};
}
