#pragma once

#include <functional>
#include <memory>

// The desktop's answers about the three privacy permissions. On X11 nothing is ever prompted:
// each answer is a live probe of what the process can actually do.
class PermissionBackend
{
public:
    // denied is a refusal: the sound server turned this process away. unavailable means there is
    // nothing to allow or refuse: no sound server, or one without any input. notAnswering: there is
    // a sound server, but it does not answer (stopped, hung, or far too slow); nothing was refused.
    enum class MicrophoneAuthorization { notDetermined, authorized, denied, unavailable, notAnswering };
    // Who wants to know. A check someone is waiting on (the hot key, "Check again", a request) may
    // wait on the system for its usual short limit; a poll on a timer runs on a window's thread
    // and must not hold it up for a system that is known to be stuck. A recording's monitor checks
    // for a refusal only, once a second for as long as the recording runs.
    enum class MicrophoneCheck { onDemand, poll, duringRecording };
    enum class Permission { screenRecording, microphone, accessibility };

    virtual ~PermissionBackend() = default;

    // May the process capture the screen now.
    virtual bool screenCapturePreflight() = 0;
    // Asks for screen capture; the answer is read back through the preflight.
    virtual void requestScreenCapture() = 0;
    // True when the names of other processes' on-screen windows are visible to this process.
    virtual bool canSeeOtherWindows() = 0;

    virtual MicrophoneAuthorization microphoneAuthorization(MicrophoneCheck check) = 0;
    // Asks for microphone access; `done` runs on the calling thread once the system answered.
    virtual void requestMicrophone(std::function<void()> done) = 0;

    virtual bool accessibilityTrusted() = 0;
    // The global shortcut reports whether its key grab succeeded; that is what makes
    // accessibility "trusted" on X11. Until it reports, accessibility reads as not trusted.
    virtual void setHotKeyGrabbed(bool grabbed) = 0;

    // The desktop's own settings page for a permission, when this desktop has one.
    virtual bool hasSettingsPage(Permission permission) = 0;
    // Starts that page; false when there is none or it could not be started.
    virtual bool openSettingsPage(Permission permission) = 0;
};
