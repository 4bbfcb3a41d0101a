/*
 * Resolves the stored microphone identifier against the microphone service into the device to
 * read. It uses the stored device while it is listed and the system default when it is gone. While
 * the server is silent it keeps the stored microphone as unconfirmed, with no device.
 */
#include "pipeline/MicrophoneChoice.h"

#include <algorithm>

MicrophoneChoice MicrophoneChoice::resolve(MicrophoneService &microphones, const QString &storedID)
{
    MicrophoneChoice choice;
    choice.m_storedID = storedID;
    if (!storedID.isEmpty()) {
        choice.m_device = microphones.device(storedID);
        // Only this case, absent device and silent server, returns before the default is tried,
        // leaving device empty.
        if (!choice.m_device && !microphones.soundServerAnswers()) {
            choice.m_unconfirmed = lastNamed(microphones.devicesBeforeSilence(), storedID);
            return choice;
        }
        choice.m_fellBack = !choice.m_device;
    }
    if (!choice.m_device)
        choice.m_device = microphones.defaultDevice();
    return choice;
}

AudioDevice MicrophoneChoice::lastNamed(const std::vector<AudioDevice> &named, const QString &id)
{
    const auto found = std::find_if(named.begin(), named.end(), [&](const AudioDevice &device) { return device.uniqueId == id; });
    // An identifier missing from the last list becomes a device built from the identifier in both
    // fields.
    return found != named.end() ? *found : AudioDevice{id, id};
}
