#pragma once

#include "platform/PermissionBackend.h"
#include "platform/linux/MicrophoneQuestion.h"
#include "platform/linux/SoundServerTimeLimit.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

struct xcb_connection_t;

// The permissions of an X11 session with a PulseAudio (or PipeWire-Pulse) server. X11 has no
// permission prompts, so every answer is a live probe:
// - screen recording: a 1x1 image of the root window can be read;
// - microphone: the sound server accepts a connection and has at least one input that is not
//   the monitor of an output; a server that turns the process away (access or authentication
//   refused) denies; no server, or one without any input, is unavailable: nothing was refused.
//   A check asks the server (a MicrophoneQuestion, answered off the calling thread) and waits for
//   the answer no longer than `microphoneTimeout`. A server that has not answered by then (stopped,
//   hung, slow) is notAnswering, which never reads as a revoked permission, and its question stays
//   open:
//   - while it is open and unanswered, a check answers notAnswering at once: a stuck server costs
//     the caller one wait, however often it checks;
//   - answered late, the next check takes that answer while it is fresh (it came no longer than
//     SoundServerTimeLimit::freshAnswer before that check), and asks the next question at once
//     without waiting for it, for the check after it to take: a slow server checked a second apart
//     never costs a check a wait. Once the server answers in time again, checks ask and wait again;
//   - an answer older than that is dropped, as a microphone may have come or gone since: the check
//     asks anew and waits;
//   - unanswered for `giveUpAfter`, it is dropped. The next check asks anew: one on demand waits,
//     so that a server that answers again by then says so at once; a poll does not wait on a
//     server it knows to be stuck, and says notAnswering until a later poll takes the answer.
// - accessibility: the global shortcut's key grab succeeded (told through setHotKeyGrabbed;
//   not trusted until then).
// Requests show nothing: the answers are read back through the probes.
// Threading: the microphone check is made from one thread at a time (the main thread). Destroying
// the backend never waits on the sound server, even with a question open.
class LinuxPermissionBackend final : public PermissionBackend
{
public:
    // Asks one question of the microphone check; null when none can be asked.
    using AskMicrophone = std::function<std::unique_ptr<MicrophoneQuestion>()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit LinuxPermissionBackend(std::chrono::milliseconds microphoneTimeout = SoundServerTimeLimit::answer,
                                    std::chrono::milliseconds giveUpAfter = SoundServerTimeLimit::giveUp);
    // Asks the microphone's questions through `ask` instead of the sound server, and reads the time
    // from `now`, which is also the clock of the questions' times.
    LinuxPermissionBackend(std::chrono::milliseconds microphoneTimeout, AskMicrophone ask,
                           Clock now = std::chrono::steady_clock::now);
    ~LinuxPermissionBackend() override;
    LinuxPermissionBackend(const LinuxPermissionBackend &) = delete;
    LinuxPermissionBackend &operator=(const LinuxPermissionBackend &) = delete;

    bool screenCapturePreflight() override;
    void requestScreenCapture() override;
    bool canSeeOtherWindows() override;

    MicrophoneAuthorization microphoneAuthorization(MicrophoneCheck check) override;
    void requestMicrophone(std::function<void()> done) override;

    bool accessibilityTrusted() override;
    void setHotKeyGrabbed(bool grabbed) override;

    bool hasSettingsPage(Permission permission) override;
    bool openSettingsPage(Permission permission) override;

private:
    // The X connection of the probes, opened on first use and again after it broke.
    xcb_connection_t *connection();
    // Asks a question and leaves it open.
    void askAhead();

    std::chrono::milliseconds m_microphoneTimeout;
    AskMicrophone m_ask;
    Clock m_now;
    std::unique_ptr<MicrophoneQuestion> m_open; // asked, and not waited for or not answered in time
    std::chrono::steady_clock::time_point m_openAskedAt;
    xcb_connection_t *m_connection = nullptr;
    std::atomic<bool> m_hotKeyGrabbed = false;
};
