#pragma once

#include "platform/CapturePlatform.h"
#include "platform/PlatformServices.h"

#include <QProcessEnvironment>

// The one place that builds the Linux platform: X11 capture, PulseAudio microphones, FFmpeg
// movies, the Secret Service keyring, XDG autostart and the X11 permission probes.
namespace LinuxPlatform {
// Capture over X11, PulseAudio and FFmpeg, the screens as Qt lays them out.
CapturePlatform capture();

// Every service of this session. In a session Lumko cannot record (see SessionSupport) the screen
// capture is the unsupported one, and the reason is logged once. After the QApplication exists.
PlatformServices assemble(const QProcessEnvironment &environment);
} // namespace LinuxPlatform
