#pragma once

#include "platform/Microphone.h"

#include <QString>

#include <optional>

// Which microphone a recording reads for the stored choice ("" for the system default): the stored
// microphone while the sound server lists it; once it is gone, the system's default input, as if
// nothing were stored. The stored choice itself is kept: the microphone may come back.
class MicrophoneChoice
{
public:
    static MicrophoneChoice resolve(MicrophoneService &microphones, const QString &storedID);

    // The device read; none when there is no input at all.
    const std::optional<AudioDevice> &device() const { return m_device; }
    // The stored microphone is gone and the system default stands in for it.
    bool fellBack() const { return m_fellBack; }
    // The entry a list of microphones shows chosen: the stored identifier, or "" ("System
    // Default") while the default stands in.
    QString listedID() const { return m_fellBack ? QString() : m_storedID; }

private:
    QString m_storedID;
    std::optional<AudioDevice> m_device;
    bool m_fellBack = false;
};
