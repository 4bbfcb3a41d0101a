#pragma once

#include <QString>

// Sentences about the sound server that the settings window and the pill say alike.
namespace SoundServerText {

// The sound server is there but does not answer (stopped, hung).
QString notAnswering();

} // namespace SoundServerText
