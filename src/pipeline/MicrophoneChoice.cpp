#include "pipeline/MicrophoneChoice.h"

MicrophoneChoice MicrophoneChoice::resolve(MicrophoneService &microphones, const QString &storedID)
{
    MicrophoneChoice choice;
    choice.m_storedID = storedID;
    if (!storedID.isEmpty()) {
        choice.m_device = microphones.device(storedID);
        choice.m_fellBack = !choice.m_device;
    }
    if (!choice.m_device)
        choice.m_device = microphones.defaultDevice();
    return choice;
}
