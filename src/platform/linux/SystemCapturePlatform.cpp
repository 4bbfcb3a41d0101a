/*
 * Assembles the live capture platform: X11 screen capture, PulseAudio microphones, a fresh FFmpeg
 * movie writer for each path asked for, and the media clock in seconds.
 */
#include "platform/CapturePlatform.h"

#include "platform/MediaClock.h"
#include "platform/linux/FfmpegMovieWriter.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/X11ScreenCaptureService.h"

CapturePlatform CapturePlatform::system()
{
    CapturePlatform platform;
    platform.screens = std::make_shared<X11ScreenCaptureService>();
    platform.microphones = std::make_shared<PulseMicrophoneService>();
    platform.createMovieWriter = [](const QString &path) { return FfmpegMovieWriter::create(path); };
    platform.clock = [] { return MediaClock::nowSeconds(); };
    return platform;
}
