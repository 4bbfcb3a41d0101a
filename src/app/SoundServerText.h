#pragma once

#include <QString>

// Sentences about the sound server, said alike wherever it shows (the settings window, the pill).
namespace SoundServerText {

// The sound server is there but does not answer (stopped, hung).
QString notAnswering();
// The sound server stopped or restarted while a recording read the microphone.
QString stoppedWhileRecording();
// No input is listed: none is plugged in, or no sound server runs to list one.
QString noMicrophone();
// The sound server has not given its first list of inputs yet (it is slow, not known to hang).
QString stillAsking();

} // namespace SoundServerText
