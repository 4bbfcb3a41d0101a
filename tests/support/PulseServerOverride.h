#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Points the sound-server lookup of this process at the unix socket `server` while it lives: a
// path nobody listens on stands for a sound server that is stopped.
class PulseServerOverride
{
public:
    explicit PulseServerOverride(const QString &server)
        : m_had(qEnvironmentVariableIsSet("PULSE_SERVER")), m_old(qgetenv("PULSE_SERVER"))
    {
        qputenv("PULSE_SERVER", ("unix:" + server).toLocal8Bit());
    }
    ~PulseServerOverride()
    {
        if (m_had)
            qputenv("PULSE_SERVER", m_old);
        else
            qunsetenv("PULSE_SERVER");
    }
    PulseServerOverride(const PulseServerOverride &) = delete;
    PulseServerOverride &operator=(const PulseServerOverride &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
