#pragma once

#include "support/FrozenSoundServer.h"

#include <QtGlobal>

// The desktop's keyring daemon (whoever owns org.freedesktop.secrets on this session bus, the one
// scripts/headless-desktop started) halted with SIGSTOP while this lives, as a hung keyring
// behaves: its name and connections stay, it answers nothing. It goes on when this ends.
class FrozenKeyring
{
public:
    FrozenKeyring();

    // The owner's process id as the bus tells it; 0 when nothing owns the name.
    static qint64 ownerPid();
    bool isFrozen() const { return m_process.isFrozen(); }
    void thaw() { m_process.thaw(); }

private:
    FrozenSoundServer m_process; // halts any process alike
};
