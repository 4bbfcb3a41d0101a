#include "platform/linux/PulseMicrophoneService.h"

#include "platform/linux/PulseDeviceWatch.h"
#include "platform/linux/PulseMicrophoneCapture.h"

#include <pulse/pulseaudio.h>

namespace {
// A blocking round trip to the sound server on a private main loop.
struct Query
{
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = nullptr;
    int pending = 0;
    std::vector<AudioDevice> sources;
    QString defaultSourceName;

    ~Query()
    {
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_mainloop_free(loop);
    }

    bool connect()
    {
        context = pa_context_new(pa_mainloop_get_api(loop), "Lumko");
        if (!context || pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY)
                return true;
            if (!PA_CONTEXT_IS_GOOD(state))
                return false;
            if (pa_mainloop_iterate(loop, 1, nullptr) < 0)
                return false;
        }
    }

    bool run()
    {
        pending = 2;
        pa_operation *sourcesOp = pa_context_get_source_info_list(
            context,
            [](pa_context *, const pa_source_info *info, int eol, void *self) {
                auto *query = static_cast<Query *>(self);
                if (eol) {
                    --query->pending;
                    return;
                }
                if (info->monitor_of_sink != PA_INVALID_INDEX)
                    return; // the monitor of an output is not a microphone
                query->sources.push_back({QString::fromUtf8(info->name), QString::fromUtf8(info->description)});
            },
            this);
        pa_operation *serverOp = pa_context_get_server_info(
            context,
            [](pa_context *, const pa_server_info *info, void *self) {
                auto *query = static_cast<Query *>(self);
                if (info && info->default_source_name)
                    query->defaultSourceName = QString::fromUtf8(info->default_source_name);
                --query->pending;
            },
            this);
        if (!sourcesOp || !serverOp)
            return false;
        while (pending > 0) {
            if (pa_mainloop_iterate(loop, 1, nullptr) < 0 || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
                break;
        }
        pa_operation_unref(sourcesOp);
        pa_operation_unref(serverOp);
        return pending == 0;
    }
};
} // namespace

std::optional<PulseMicrophoneService::Snapshot> PulseMicrophoneService::query()
{
    Query query;
    if (!query.connect() || !query.run())
        return std::nullopt;
    return Snapshot{std::move(query.sources), std::move(query.defaultSourceName)};
}

std::vector<AudioDevice> PulseMicrophoneService::devices()
{
    auto snapshot = query();
    return snapshot ? snapshot->sources : std::vector<AudioDevice>{};
}

std::optional<AudioDevice> PulseMicrophoneService::device(const QString &uniqueId)
{
    if (auto snapshot = query()) {
        for (const AudioDevice &source : snapshot->sources) {
            if (source.uniqueId == uniqueId)
                return source;
        }
    }
    return std::nullopt;
}

std::optional<AudioDevice> PulseMicrophoneService::defaultDevice()
{
    auto snapshot = query();
    if (!snapshot || snapshot->sources.empty())
        return std::nullopt;
    for (const AudioDevice &source : snapshot->sources) {
        if (source.uniqueId == snapshot->defaultSourceName)
            return source;
    }
    // The default is a monitor, or unset: the first real input stands in.
    return snapshot->sources.front();
}

std::variant<std::unique_ptr<MicrophoneCapture>, Error> PulseMicrophoneService::createCapture(const AudioDevice &device)
{
    if (device.uniqueId.isEmpty())
        return Error(ErrorDomain::audio, PA_ERR_NOENTITY, QStringLiteral("no source name"));
    return std::make_unique<PulseMicrophoneCapture>(device.uniqueId);
}

std::unique_ptr<DeviceWatch> PulseMicrophoneService::watchDevices(std::function<void()> changed)
{
    return PulseDeviceWatch::start(std::move(changed));
}
