#pragma once

#include "platform/Microphone.h"
#include "platform/PermissionBackend.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pa_context;
struct pa_threaded_mainloop;
struct pa_time_event;

// What the sound server last said about its inputs, kept on a connection of its own (a threaded
// main loop), so that whoever asks for the microphones gets them at once and the main thread never
// waits on the server:
// - The connection subscribes to the server's source and server events and lists the sources
//   (monitors of outputs left out) and the default source anew after each.
// - It follows the server for as long as it lives: when the connection ends (the server is stopped
//   or restarted) the list empties and a fresh connection is tried every `retryInterval`, logging
//   once when the server is lost and once when it is back.
// - Until the first list since start is in, the snapshot says it is pending (Lumko is still asking).
//   Each step of getting there (the connection, the subscription, the listing) must come within
//   SoundServerTimeLimit::slowAnswer of the one before: past that, the server is silent (see below)
//   until it answers. A server that is not there at all ends the wait at once.
// - A server that keeps the connection but does not answer (stopped, hung) shows only when it is
//   asked something: refresh() asks again, and with no answer within SoundServerTimeLimit::answer
//   the list empties and the snapshot says the server is silent (logged once). The question stays
//   open, so the list comes back as soon as the server answers after all. A listing that libpulse
//   gives up on (its own fixed limit, about 30 s) while the connection stays up says the same: the
//   server hangs, it is not gone. The mirror asks again at once and stays silent until the server
//   answers or the connection ends; only the end of the connection counts as a server gone.
// Listeners are told on the main thread whenever the list or the default source changes; changes
// that come while one is still queued fold into it.
// Threading: made and destroyed on the main thread; listeners are added, removed and called there
// only, never after their removal or the mirror's end. snapshot() may be called from any thread.
// The connection lives on the loop's thread; the destructor stops that thread (which never waits
// on the server) before anything is freed.
class PulseSourceMirror : public std::enable_shared_from_this<PulseSourceMirror>
{
public:
    static constexpr std::chrono::milliseconds retryInterval{1000};

    struct Snapshot
    {
        std::vector<AudioDevice> sources;
        QString defaultSourceName;
        bool serverSilent = false; // the server is there but left a question unanswered (no sources then)
        // The first list since start is still on its way from a server that keeps answering (no
        // sources then): neither a server that is gone nor one that is silent, not yet.
        bool firstListPending = false;
        // No connection to a server: none runs (or the one there went away), none lets this user
        // in, or it refused to list (no sources then). Tried again every `retryInterval`.
        bool noServer = false;
        // serverSilent: the sources it listed last before, kept only to name them (a chosen one).
        std::vector<AudioDevice> sourcesBeforeSilence;
        bool operator==(const Snapshot &) const = default;
    };
    using ListenerId = int;

    // Starts connecting at once. Null only when libpulse cannot make its main loop or a
    // connection; a missing sound server is waited for.
    static std::shared_ptr<PulseSourceMirror> start();
    ~PulseSourceMirror();
    PulseSourceMirror(const PulseSourceMirror &) = delete;
    PulseSourceMirror &operator=(const PulseSourceMirror &) = delete;

    // What the server last said; empty while no server answers. Until the first answer it waits,
    // but never past SoundServerTimeLimit::answer after start(): start it well before the first
    // question (when the application starts), and a first list is there when asked for. Past that
    // wait, a first list still on its way is said as pending.
    Snapshot snapshot() const;
    // Asks the server again; see above for a server that does not answer.
    void refresh();
    // Counts the changes of the sources the server told (their list, names and descriptions): the
    // same number means the same devices. A source the server adds or removes counts from its
    // event, before the listing that follows it is in. A server that falls silent tells nothing, so
    // its silence does not count, nor does its answering again with the same sources; a server gone
    // counts as a change to no sources. The first list told (or the first lack of a server) is no
    // change. Never waits.
    std::uint64_t sourcesGeneration() const;
    // What the latest listing asked since change `since` says, as the microphone check's answer
    // would: authorized with an input, unavailable with none; after the connection ended,
    // unavailable, or denied when the server turned it away. notAnswering at once while the server
    // is silent. Waits until `until` for a listing under way; none when none is in by then.
    std::optional<PermissionBackend::MicrophoneAuthorization> listedSince(std::uint64_t since,
                                                                          std::chrono::steady_clock::time_point until) const;

    ListenerId addListener(std::function<void()> changed);
    void removeListener(ListenerId id);

private:
    enum class Link { connecting, subscribed, down };
    struct Listing;

    PulseSourceMirror();
    bool begin();
    // The rest runs on the loop's thread or under its lock.
    bool connect(); // false when libpulse cannot make a context
    void dropContext();
    void subscribed();
    void ended();
    void list();
    void listed(); // the listing under way has its two answers
    void discardListing();
    void armDeadline(std::chrono::milliseconds limit);
    void firstListStep(); // a step towards the first list came: its deadline moves on
    void disarmDeadline();
    void unanswered();
    void silent(); // the server is there and answers nothing: said once, no sources until it does
    void publish(Snapshot snapshot);
    void countSourceChange(const Snapshot &snapshot); // under m_mutex
    void countSourceEvent();
    // Under m_mutex: what the watch knows is current at the present number of the sources.
    void listedNow(PermissionBackend::MicrophoneAuthorization answer);
    // Main thread.
    void notifyListeners();

    std::unique_ptr<QObject> m_receiver; // lives on the main thread; queued calls die with it
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr; // a fresh one for every try
    pa_time_event *m_retry = nullptr;
    pa_time_event *m_deadline = nullptr; // armed while a refresh waits for its answer
    Link m_link = Link::connecting;
    bool m_lost = false;       // since the last connection: logged once
    bool m_silent = false;     // a refresh went unanswered: logged once, the list is empty
    std::unique_ptr<Listing> m_listing; // under way
    bool m_listAgain = false;  // something changed while the listing was under way
    bool m_firstList = true;   // nothing has been published since start

    // Shared with the threads that read; guarded by m_mutex.
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_firstAnswer;
    Snapshot m_snapshot;
    bool m_settled = false; // the first answer (or the lack of a server) is in
    bool m_posted = false;  // a change is queued for the main thread
    std::chrono::steady_clock::time_point m_waitUntil;
    std::optional<std::vector<AudioDevice>> m_toldSources; // the last sources the server told
    std::uint64_t m_sourcesGeneration = 0;
    bool m_eventSinceTold = false; // a source came or went since the last sources told: counted already
    // The latest listing (or end of the connection) that knew every change before it: its number
    // of the sources and what it says.
    std::optional<std::uint64_t> m_listedGeneration;
    PermissionBackend::MicrophoneAuthorization m_listedAnswer = PermissionBackend::MicrophoneAuthorization::unavailable;
    mutable std::condition_variable m_listedChanged;

    std::map<ListenerId, std::function<void()>> m_listeners; // main thread
    ListenerId m_nextListener = 0;
};
