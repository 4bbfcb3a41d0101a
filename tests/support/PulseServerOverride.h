#pragma once

#include "support/EnvironmentOverride.h"

#include <QString>

// Points the sound-server lookup of this process at the unix socket `server` while it lives: a
// path nobody listens on stands for a sound server that is stopped.
class PulseServerOverride
{
public:
    explicit PulseServerOverride(const QString &server) : m_override("PULSE_SERVER", ("unix:" + server).toLocal8Bit()) {}

private:
    EnvironmentOverride m_override;
};
