#pragma once

#include "platform/PermissionBackend.h"
#include "platform/linux/MicrophoneQuestion.h"
#include "platform/linux/SoundServerTimeLimit.h"
#include "platform/linux/WatchedSources.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class PulseSourceMirror;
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
//   - answered late, a later check takes that answer for as long as the server's sources (as the
//     device watch holds them, see SourcesGeneration) are the ones of when it was asked, however
//     long ago that was: the answer is about those devices. That check also asks the next question
//     at once without waiting for it. The check after it takes that answer by the same rule; while
//     that question is still open, but no longer than SoundServerTimeLimit::slowAnswer, the answer
//     before it stands once more. So a server that answers every question late costs only the
//     first check (after start, or after it was stuck) a wait and a notAnswering, however far
//     apart the checks are. Once the server answers in time again, checks ask and wait again;
//   - an answer whose sources have changed since (a microphone came or went, counted from the
//     server's event) is dropped. The device watch's own listing made since the change decides
//     instead (waited for no longer than `microphoneTimeout` when it is under way), and the next
//     question is asked ahead, as behind a late answer. Without a device watch to ask, the check
//     asks anew and waits;
//   - unanswered for `giveUpAfter`, it is dropped. The next check asks anew: one on demand waits,
//     so that a server that answers again by then says so at once; a poll does not wait on a
//     server it knows to be stuck, and says notAnswering until a later poll takes the answer.
//   A check during a recording reads the device watch's latest listing and asks nothing: it would
//   otherwise open a connection every time it runs.
// - accessibility: the global shortcut's key grab succeeded (told through setHotKeyGrabbed;
//   not trusted until then).
// Requests show nothing: the answers are read back through the probes.
// Threading: made and destroyed on the main thread, which makes the microphone check. Destroying
// the backend never waits on the sound server, even with a question open.
class LinuxPermissionBackend final : public PermissionBackend
{
public:
    // Asks one question of the microphone check; null when none can be asked.
    using AskMicrophone = std::function<std::unique_ptr<MicrophoneQuestion>()>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Reads the sources from `sources`. Without them the backend watches them itself, from when a
    // question is first left open (a late answer is the first to need them).
    explicit LinuxPermissionBackend(std::chrono::milliseconds microphoneTimeout = SoundServerTimeLimit::answer,
                                    std::chrono::milliseconds giveUpAfter = SoundServerTimeLimit::giveUp,
                                    WatchedSources sources = {});
    // Asks the microphone's questions through `ask` instead of the sound server, reads the sources
    // from `sources`, and the time from `now`, which is also the clock of the questions' times.
    LinuxPermissionBackend(std::chrono::milliseconds microphoneTimeout, AskMicrophone ask, WatchedSources sources,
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
    // Asks a question about `sources` and leaves it open.
    void askAhead(std::uint64_t sources);
    std::uint64_t sourcesNow();
    // The device watch's listing since change `since`, waiting for it no longer than `until`.
    std::optional<MicrophoneAuthorization> listedSince(std::uint64_t since, std::chrono::steady_clock::time_point until);
    // The sources changed under the answer the check had: the device watch's listing decides, and the
    // next question is asked ahead. None without a device watch to ask.
    std::optional<MicrophoneAuthorization> followChange(std::uint64_t sources, std::chrono::steady_clock::time_point now);
    // A question is left open: from now on, the sources matter.
    void watchSources();

    std::chrono::milliseconds m_microphoneTimeout;
    AskMicrophone m_ask;
    WatchedSources m_sources;
    Clock m_now;
    bool m_watchOwnSources = false;                  // no sources were given
    std::shared_ptr<PulseSourceMirror> m_ownSources; // watched since a question was first left open
    std::unique_ptr<MicrophoneQuestion> m_open; // asked, and not waited for or not answered in time
    std::chrono::steady_clock::time_point m_openAskedAt;
    std::uint64_t m_openSources = 0; // the sources when it was asked
    // The late answer whose check asked m_open ahead, standing while m_open is open.
    std::optional<MicrophoneQuestion::Answer> m_standing;
    xcb_connection_t *m_connection = nullptr;
    std::atomic<bool> m_hotKeyGrabbed = false;
};
