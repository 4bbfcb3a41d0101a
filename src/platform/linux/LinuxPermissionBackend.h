#pragma once

#include "platform/PermissionBackend.h"
#include "platform/linux/SoundServerTimeLimit.h"

#include <atomic>
#include <chrono>
#include <memory>

class PulseMicrophoneProbe;
struct xcb_connection_t;

// The permissions of an X11 session with a PulseAudio (or PipeWire-Pulse) server. X11 has no
// permission prompts, so every answer is a live probe:
// - screen recording: a 1x1 image of the root window can be read;
// - microphone: the sound server accepts a connection and has at least one input that is not
//   the monitor of an output; a server that turns the process away (access or authentication
//   refused) denies; no server, or one without any input, is unavailable: nothing was refused.
//   Each check asks anew (see PulseMicrophoneProbe), off the calling thread, and waits for the
//   answer no longer than `microphoneTimeout`. A server that gives no answer in time (stopped,
//   hung) counts as no server: unavailable, which never reads as a revoked permission. Its question
//   stays open, and while it does, every check answers unavailable at once: a stuck server costs
//   the caller one wait, however often it checks. Once the server answers it, the next check asks
//   anew, so the answer follows the server when it goes on;
// - accessibility: the global shortcut's key grab succeeded (told through setHotKeyGrabbed;
//   not trusted until then).
// Requests show nothing: the answers are read back through the probes.
// Threading: the microphone check is made from one thread at a time (the main thread). Destroying
// the backend never waits on the sound server, even with a question open.
class LinuxPermissionBackend final : public PermissionBackend
{
public:
    explicit LinuxPermissionBackend(std::chrono::milliseconds microphoneTimeout = SoundServerTimeLimit::answer);
    ~LinuxPermissionBackend() override;
    LinuxPermissionBackend(const LinuxPermissionBackend &) = delete;
    LinuxPermissionBackend &operator=(const LinuxPermissionBackend &) = delete;

    bool screenCapturePreflight() override;
    void requestScreenCapture() override;
    bool canSeeOtherWindows() override;

    MicrophoneAuthorization microphoneAuthorization() override;
    void requestMicrophone(std::function<void()> done) override;

    bool accessibilityTrusted() override;
    void setHotKeyGrabbed(bool grabbed) override;

    bool hasSettingsPage(Permission permission) override;
    bool openSettingsPage(Permission permission) override;

private:
    // The X connection of the probes, opened on first use and again after it broke.
    xcb_connection_t *connection();

    std::chrono::milliseconds m_microphoneTimeout;
    std::unique_ptr<PulseMicrophoneProbe> m_unanswered; // a question the server left open past the timeout
    xcb_connection_t *m_connection = nullptr;
    std::atomic<bool> m_hotKeyGrabbed = false;
};
