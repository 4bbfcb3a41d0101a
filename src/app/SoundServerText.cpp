/*
 * Fixed user-facing sentences about the sound server, built as string literals so every caller
 * shows the same wording for the same state.
 */
#include "app/SoundServerText.h"

QString SoundServerText::notAnswering()
{
    return QStringLiteral("Your sound server isn’t answering — wait a moment, or restart it.");
}

QString SoundServerText::stoppedWhileRecording()
{
    return QStringLiteral("Your sound server stopped during the recording — try again once it’s back.");
}

QString SoundServerText::noMicrophone()
{
    return QStringLiteral("No microphone found — plug one in, or start your sound server.");
}

QString SoundServerText::stillAsking()
{
    return QStringLiteral("Still asking your sound server for its microphones — wait a moment.");
}
