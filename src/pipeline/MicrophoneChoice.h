#pragma once

#include "platform/Microphone.h"

#include <QString>

#include <optional>

// Which microphone a recording reads for the stored choice ("" for the system default): the stored
// microphone while the sound server lists it; once it is gone, the system's default input, as if
// nothing were stored. The stored choice itself is kept: the microphone may come back. A server
// that does not answer cannot say whether the stored microphone is gone: it stays the choice, and
// nothing stands in for it.
class MicrophoneChoice
{
public:
    static MicrophoneChoice resolve(MicrophoneService &microphones, const QString &storedID);

    // The device read; none when there is no input at all, or no answer from the server.
    const std::optional<AudioDevice> &device() const { return m_device; }
    // The stored microphone is gone and the system default stands in for it.
    bool fellBack() const { return m_fellBack; }
    // The stored microphone while a server that does not answer leaves it unlisted: as the server
    // named it last (its identifier when it never did). Lists show it as the choice it still is.
    const std::optional<AudioDevice> &unconfirmed() const { return m_unconfirmed; }
    // The entry a list of microphones shows chosen: the stored identifier, or "" ("System
    // Default") while the default stands in.
    QString listedID() const { return m_fellBack ? QString() : m_storedID; }

    // The microphone `id` as `named` (a server's last list) calls it, else its identifier.
    static AudioDevice lastNamed(const std::vector<AudioDevice> &named, const QString &id);

private:
    QString m_storedID;
    std::optional<AudioDevice> m_device;
    std::optional<AudioDevice> m_unconfirmed;
    bool m_fellBack = false;
};
