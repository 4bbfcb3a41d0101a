/*
 * Serves microphones from one shared PulseSourceMirror: each query takes the mirror under the
 * mutex, trying to start it again if libpulse could not start one earlier, and reads a snapshot
 * from it. Without a mirror the lists are empty, there is no default, soundServerAnswers() says
 * true, and noSoundServer() and firstListPending() say false. Each capture gets its own
 * PulseMicrophoneCapture for the source name, while watches share the mirror. The closures from
 * watchedBy() hold the service only weakly, so they answer 0 or nullopt once it is gone.
 */
#include "platform/linux/PulseMicrophoneService.h"

#include "platform/linux/PulseDeviceWatch.h"
#include "platform/linux/PulseMicrophoneCapture.h"
#include "platform/linux/PulseSourceMirror.h"

#include <pulse/def.h>

PulseMicrophoneService::PulseMicrophoneService() : m_mirror(PulseSourceMirror::start())
{
}

PulseMicrophoneService::~PulseMicrophoneService() = default;

std::shared_ptr<PulseSourceMirror> PulseMicrophoneService::mirror()
{
    // The lock keeps two callers from each starting a mirror after the first start failed; every
    // later call tries again until one succeeds.
    std::lock_guard lock(m_mutex);
    if (!m_mirror)
        m_mirror = PulseSourceMirror::start(); // libpulse could not run one when the service was made
    return m_mirror;
}

std::vector<AudioDevice> PulseMicrophoneService::devices()
{
    const auto sources = mirror();
    return sources ? sources->snapshot().sources : std::vector<AudioDevice>{};
}

std::optional<AudioDevice> PulseMicrophoneService::device(const QString &uniqueId)
{
    // Each call takes a fresh list, so an id is found only while the latest snapshot still holds
    // it.
    for (const AudioDevice &source : devices()) {
        if (source.uniqueId == uniqueId)
            return source;
    }
    return std::nullopt;
}

std::optional<AudioDevice> PulseMicrophoneService::defaultDevice()
{
    const auto sources = mirror();
    if (!sources)
        return std::nullopt;
    // One snapshot is read so that the default name and the list come from the same listing.
    const PulseSourceMirror::Snapshot snapshot = sources->snapshot();
    if (snapshot.sources.empty())
        return std::nullopt;
    for (const AudioDevice &source : snapshot.sources) {
        if (source.uniqueId == snapshot.defaultSourceName)
            return source;
    }
    // The default is a monitor, or unset: the first real input stands in.
    return snapshot.sources.front();
}

bool PulseMicrophoneService::soundServerAnswers()
{
    const auto sources = mirror();
    if (!sources)
        return true;
    const PulseSourceMirror::Snapshot snapshot = sources->snapshot();
    // The server counts as answering only once its first list has come and it has not gone silent
    // since.
    return !snapshot.serverSilent && !snapshot.firstListPending;
}

bool PulseMicrophoneService::noSoundServer()
{
    const auto sources = mirror();
    return sources && sources->snapshot().noServer;
}

bool PulseMicrophoneService::firstListPending()
{
    const auto sources = mirror();
    return sources && sources->snapshot().firstListPending;
}

std::vector<AudioDevice> PulseMicrophoneService::devicesBeforeSilence()
{
    const auto sources = mirror();
    return sources ? sources->snapshot().sourcesBeforeSilence : std::vector<AudioDevice>{};
}

std::variant<std::unique_ptr<MicrophoneCapture>, Error> PulseMicrophoneService::createCapture(const AudioDevice &device)
{
    // An empty name is refused before any capture is made.
    if (device.uniqueId.isEmpty())
        return Error(ErrorDomain::audio, PA_ERR_NOENTITY, QStringLiteral("no source name"));
    return std::make_unique<PulseMicrophoneCapture>(device.uniqueId);
}

std::uint64_t PulseMicrophoneService::sourcesGeneration()
{
    const auto sources = mirror();
    return sources ? sources->sourcesGeneration() : 0;
}

std::optional<WatchedSources::Answer> PulseMicrophoneService::listedSince(std::uint64_t since,
                                                                         std::chrono::steady_clock::time_point until)
{
    const auto sources = mirror();
    return sources ? sources->listedSince(since, until) : std::nullopt;
}

WatchedSources PulseMicrophoneService::watchedBy(const std::shared_ptr<PulseMicrophoneService> &service)
{
    WatchedSources watched;
    // Weak references keep these closures from holding the service, and with it the mirror, alive.
    watched.generation = [weak = std::weak_ptr(service)]() -> std::uint64_t {
        const auto alive = weak.lock();
        return alive ? alive->sourcesGeneration() : 0;
    };
    watched.listed = [weak = std::weak_ptr(service)](std::uint64_t since, std::chrono::steady_clock::time_point until) {
        const auto alive = weak.lock();
        return alive ? alive->listedSince(since, until) : std::nullopt;
    };
    return watched;
}

std::unique_ptr<DeviceWatch> PulseMicrophoneService::watchDevices(std::function<void()> changed)
{
    auto sources = mirror();
    if (!sources)
        return nullptr;
    // The mirror lists again and arms its deadline only while it is subscribed; otherwise its
    // retry timer reconnects later.
    sources->refresh();
    return std::make_unique<PulseDeviceWatch>(std::move(sources), std::move(changed));
}
