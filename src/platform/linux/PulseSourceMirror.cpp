#include "platform/linux/PulseSourceMirror.h"

#include "common/Log.h"
#include "platform/linux/SoundServerTimeLimit.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pulse/pulseaudio.h>

namespace {
pa_usec_t after(std::chrono::milliseconds interval)
{
    return pa_rtclock_now() + pa_usec_t(std::chrono::microseconds(interval).count());
}
} // namespace

// The two questions of one listing: the sources, and the server's default source.
struct PulseSourceMirror::Listing
{
    PulseSourceMirror *mirror = nullptr;
    pa_operation *sources = nullptr;
    pa_operation *server = nullptr;
    int pending = 2;
    bool failed = false;
    bool timedOut = false; // libpulse gave up waiting for an answer; the connection may well be up
    // The number of the sources when their list came: it knows every change told before it, as the
    // server tells a change before any answer it gives after it.
    std::uint64_t sourcesListedAt = 0;
    Snapshot snapshot;

    void failedOn(pa_context *context)
    {
        failed = true;
        timedOut = timedOut || pa_context_errno(context) == PA_ERR_TIMEOUT;
    }
    void answered()
    {
        if (--pending == 0)
            mirror->listed();
    }
};

PulseSourceMirror::PulseSourceMirror() : m_receiver(std::make_unique<QObject>())
{
    m_snapshot.firstListPending = true;
    if (QCoreApplication *application = QCoreApplication::instance())
        m_receiver->moveToThread(application->thread());
}

std::shared_ptr<PulseSourceMirror> PulseSourceMirror::start()
{
    std::shared_ptr<PulseSourceMirror> mirror(new PulseSourceMirror());
    if (!mirror->begin())
        return nullptr;
    return mirror;
}

PulseSourceMirror::~PulseSourceMirror()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_stop(m_loop); // joins the loop's thread: no callback runs after this
    discardListing();
    disarmDeadline();
    dropContext();
    if (m_retry) {
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        api->time_free(m_retry);
    }
    pa_threaded_mainloop_free(m_loop);
}

bool PulseSourceMirror::begin()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_threaded_mainloop_set_name(m_loop, "lumko-sources");
    m_waitUntil = std::chrono::steady_clock::now() + SoundServerTimeLimit::answer;
    pa_threaded_mainloop_lock(m_loop);
    const bool started = connect() && pa_threaded_mainloop_start(m_loop) >= 0;
    pa_threaded_mainloop_unlock(m_loop);
    return started;
}

PulseSourceMirror::Snapshot PulseSourceMirror::snapshot() const
{
    std::unique_lock lock(m_mutex);
    m_firstAnswer.wait_until(lock, m_waitUntil, [this] { return m_settled; });
    return m_snapshot;
}

void PulseSourceMirror::refresh()
{
    pa_threaded_mainloop_lock(m_loop);
    if (m_link == Link::subscribed) {
        if (m_listing)
            m_listAgain = true;
        else
            list();
        armDeadline(SoundServerTimeLimit::answer);
    }
    pa_threaded_mainloop_unlock(m_loop);
}

PulseSourceMirror::ListenerId PulseSourceMirror::addListener(std::function<void()> changed)
{
    const ListenerId id = ++m_nextListener;
    m_listeners.emplace(id, std::move(changed));
    return id;
}

void PulseSourceMirror::removeListener(ListenerId id) { m_listeners.erase(id); }

void PulseSourceMirror::notifyListeners()
{
    // A listener may drop the last owner of the mirror (its watch, once the service is gone): the
    // mirror lives on until every listener of this round has been looked up.
    const std::shared_ptr<PulseSourceMirror> alive = shared_from_this();
    {
        std::lock_guard lock(m_mutex);
        m_posted = false;
    }
    // A listener may remove itself or another one: each is looked up again before its call.
    std::vector<ListenerId> ids;
    for (const auto &[id, changed] : m_listeners)
        ids.push_back(id);
    for (const ListenerId id : ids) {
        const auto found = m_listeners.find(id);
        if (found != m_listeners.end() && found->second)
            found->second();
    }
}

bool PulseSourceMirror::connect()
{
    m_link = Link::connecting;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Lumko device watch");
    if (!m_context) {
        m_link = Link::down;
        Log::capture().error("device watch: no connection to the sound server can be made");
        return false;
    }
    pa_context_set_state_callback(
        m_context,
        [](pa_context *context, void *self) {
            auto *mirror = static_cast<PulseSourceMirror *>(self);
            const pa_context_state_t state = pa_context_get_state(context);
            if (PA_CONTEXT_IS_GOOD(state))
                mirror->firstListStep();
            if (state == PA_CONTEXT_READY) {
                pa_operation *op = pa_context_subscribe(
                    context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                    [](pa_context *, int success, void *again) {
                        auto *subscriber = static_cast<PulseSourceMirror *>(again);
                        if (success)
                            subscriber->subscribed();
                        else
                            subscriber->ended();
                    },
                    mirror);
                if (op)
                    pa_operation_unref(op);
                else
                    mirror->ended();
            } else if (!PA_CONTEXT_IS_GOOD(state)) {
                mirror->ended();
            }
        },
        this);
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context *, pa_subscription_event_type_t event, uint32_t, void *self) {
            auto *mirror = static_cast<PulseSourceMirror *>(self);
            // The link may count as down while this connection still delivers events (a listing
            // failed; the context goes at the retry): only a fresh connection lists again.
            if (mirror->m_link != Link::subscribed)
                return;
            // A source that came or went is a change now: on a slow server its listing is late.
            const auto type = event & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
            if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE
                && (type == PA_SUBSCRIPTION_EVENT_NEW || type == PA_SUBSCRIPTION_EVENT_REMOVE))
                mirror->countSourceEvent();
            if (mirror->m_listing)
                mirror->m_listAgain = true;
            else
                mirror->list();
        },
        this);
    // Not PA_CONTEXT_NOFAIL: it waits only for a first server, and only for one that announces itself
    // on D-Bus; the retry timer also covers a server that goes away later, whichever it is.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        ended();
    return true;
}

void PulseSourceMirror::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void PulseSourceMirror::subscribed()
{
    m_link = Link::subscribed;
    firstListStep();
    if (m_lost) {
        m_lost = false;
        Log::capture().notice("device watch: the sound server is reachable");
    }
    list();
}

// The connection failed or ended: the devices are gone until a later try connects.
void PulseSourceMirror::ended()
{
    if (m_link == Link::down)
        return; // a failure reported twice (by the state and by the call that failed)
    const bool wasSubscribed = m_link == Link::subscribed;
    m_link = Link::down;
    discardListing();
    disarmDeadline();
    m_silent = false;
    const int reason = m_context ? pa_context_errno(m_context) : PA_OK;
    if (!m_lost) {
        m_lost = true;
        if (wasSubscribed)
            Log::capture().notice("device watch: the sound server went away — trying again every second");
        else
            Log::capture().notice("device watch: no sound server — trying again every second");
    }
    Snapshot none;
    none.noServer = true;
    publish(std::move(none));
    {
        std::lock_guard lock(m_mutex);
        listedNow(reason == PA_ERR_ACCESS || reason == PA_ERR_AUTHKEY ? PermissionBackend::MicrophoneAuthorization::denied
                                                                     : PermissionBackend::MicrophoneAuthorization::unavailable);
    }

    // The context is replaced on the timer, never inside its own callback. The timer belongs to the
    // main loop, not to the context that arms it, and runs on the monotonic clock.
    if (m_retry) {
        pa_context_rttime_restart(m_context, m_retry, after(retryInterval));
    } else {
        m_retry = pa_context_rttime_new(
            m_context, after(retryInterval),
            [](pa_mainloop_api *, pa_time_event *, const timeval *, void *self) {
                auto *mirror = static_cast<PulseSourceMirror *>(self);
                mirror->discardListing(); // its operations hold the old context
                mirror->dropContext();
                mirror->connect();
            },
            this);
    }
}

void PulseSourceMirror::list()
{
    m_listAgain = false;
    auto listing = std::make_unique<Listing>();
    listing->mirror = this;
    listing->sources = pa_context_get_source_info_list(
        m_context,
        [](pa_context *context, const pa_source_info *info, int eol, void *userdata) {
            auto *asked = static_cast<Listing *>(userdata);
            if (eol != 0) {
                if (eol < 0)
                    asked->failedOn(context);
                asked->sourcesListedAt = asked->mirror->sourcesGeneration();
                asked->answered();
                return;
            }
            if (info->monitor_of_sink != PA_INVALID_INDEX)
                return; // the monitor of an output is not a microphone
            asked->snapshot.sources.push_back({QString::fromUtf8(info->name), QString::fromUtf8(info->description)});
        },
        listing.get());
    listing->server = pa_context_get_server_info(
        m_context,
        [](pa_context *context, const pa_server_info *info, void *userdata) {
            auto *asked = static_cast<Listing *>(userdata);
            if (!info)
                asked->failedOn(context);
            else if (info->default_source_name)
                asked->snapshot.defaultSourceName = QString::fromUtf8(info->default_source_name);
            asked->answered();
        },
        listing.get());
    m_listing = std::move(listing);
    if (!m_listing->sources || !m_listing->server)
        ended(); // the connection cannot take a question any more
}

void PulseSourceMirror::listed()
{
    // Called from the listing's last answer: its operations are let go, not cancelled.
    const std::unique_ptr<Listing> listing = std::move(m_listing);
    pa_operation_unref(listing->sources);
    pa_operation_unref(listing->server);
    if (listing->failed && listing->timedOut && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
        // libpulse gave up waiting while the connection stays up: the server is there and hangs.
        // Ask again on this connection; its answer, whenever the server goes on, ends the silence.
        Log::capture().info("device watch: the sound server left a listing unanswered past libpulse's limit — asking again");
        disarmDeadline();
        silent();
        list();
        return;
    }
    if (listing->failed) {
        // The server refused to list: a server that cannot list its sources is treated as gone,
        // and the next connection asks again.
        ended();
        return;
    }
    disarmDeadline();
    if (m_silent) {
        m_silent = false;
        Log::capture().notice("device watch: the sound server answers again");
    }
    const bool knowsEveryChange = listing->sourcesListedAt == sourcesGeneration();
    const bool hasInput = !listing->snapshot.sources.empty();
    publish(std::move(listing->snapshot));
    if (knowsEveryChange) {
        std::lock_guard lock(m_mutex);
        listedNow(hasInput ? PermissionBackend::MicrophoneAuthorization::authorized
                           : PermissionBackend::MicrophoneAuthorization::unavailable);
    }
    if (m_listAgain)
        list();
}

void PulseSourceMirror::discardListing()
{
    if (!m_listing)
        return;
    // Cancelled, their callbacks never run: the listing can go.
    for (pa_operation *operation : {m_listing->sources, m_listing->server}) {
        if (operation) {
            pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
    }
    m_listing.reset();
    m_listAgain = false;
}

void PulseSourceMirror::armDeadline(std::chrono::milliseconds limit)
{
    if (m_deadline)
        return;
    m_deadline = pa_context_rttime_new(
        m_context, after(limit),
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *self) { static_cast<PulseSourceMirror *>(self)->unanswered(); },
        this);
}

void PulseSourceMirror::firstListStep()
{
    if (!m_firstList)
        return; // a silence, like a list, is published: from then on only the list ends it
    if (m_deadline)
        pa_context_rttime_restart(m_context, m_deadline, after(SoundServerTimeLimit::slowAnswer));
    else
        armDeadline(SoundServerTimeLimit::slowAnswer);
}

void PulseSourceMirror::disarmDeadline()
{
    if (!m_deadline)
        return;
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    api->time_free(m_deadline);
    m_deadline = nullptr;
}

void PulseSourceMirror::unanswered()
{
    disarmDeadline();
    silent();
}

void PulseSourceMirror::silent()
{
    if (!m_silent) {
        m_silent = true;
        Log::capture().notice("device watch: the sound server does not answer — its devices count as gone until it does");
    }
    Snapshot silent;
    silent.serverSilent = true;
    {
        std::lock_guard lock(m_mutex);
        silent.sourcesBeforeSilence = m_snapshot.serverSilent ? m_snapshot.sourcesBeforeSilence : m_snapshot.sources;
    }
    publish(std::move(silent));
}

void PulseSourceMirror::publish(Snapshot snapshot)
{
    bool changed = false;
    bool post = false;
    m_firstList = false;
    {
        std::lock_guard lock(m_mutex);
        changed = !(snapshot == m_snapshot);
        countSourceChange(snapshot);
        m_snapshot = std::move(snapshot);
        if (!m_settled) {
            m_settled = true;
            m_firstAnswer.notify_all();
        }
        post = changed && !m_posted;
        if (post)
            m_posted = true;
    }
    m_listedChanged.notify_all(); // a silence, too, is an answer to listedSince()
    if (post)
        QMetaObject::invokeMethod(m_receiver.get(), [this] { notifyListeners(); }, Qt::QueuedConnection);
}

std::uint64_t PulseSourceMirror::sourcesGeneration() const
{
    std::lock_guard lock(m_mutex);
    return m_sourcesGeneration;
}

std::optional<PermissionBackend::MicrophoneAuthorization>
PulseSourceMirror::listedSince(std::uint64_t since, std::chrono::steady_clock::time_point until) const
{
    std::unique_lock lock(m_mutex);
    const auto known = [&] { return m_snapshot.serverSilent || (m_listedGeneration && *m_listedGeneration >= since); };
    if (!m_listedChanged.wait_until(lock, until, known))
        return std::nullopt;
    return m_snapshot.serverSilent ? PermissionBackend::MicrophoneAuthorization::notAnswering : m_listedAnswer;
}

void PulseSourceMirror::countSourceEvent()
{
    std::lock_guard lock(m_mutex);
    ++m_sourcesGeneration;
    m_eventSinceTold = true;
}

void PulseSourceMirror::listedNow(PermissionBackend::MicrophoneAuthorization answer)
{
    m_listedGeneration = m_sourcesGeneration;
    m_listedAnswer = answer;
    m_listedChanged.notify_all();
}

void PulseSourceMirror::countSourceChange(const Snapshot &snapshot)
{
    if (snapshot.serverSilent)
        return; // the server said nothing about its devices
    // A change its event counted already is not counted again.
    if (m_toldSources && *m_toldSources != snapshot.sources && !m_eventSinceTold)
        ++m_sourcesGeneration;
    m_eventSinceTold = false;
    m_toldSources = snapshot.sources;
}
