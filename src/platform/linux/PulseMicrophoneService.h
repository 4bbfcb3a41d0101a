#pragma once

#include "platform/Microphone.h"

// The PulseAudio sources as microphones: id = source name, localized name = its description,
// monitors of outputs left out, the server's default source as the system default. Each query
// opens a short connection of its own; with no reachable server there is no microphone.
class PulseMicrophoneService : public MicrophoneService
{
public:
    std::vector<AudioDevice> devices() override;
    std::optional<AudioDevice> device(const QString &uniqueId) override;
    std::optional<AudioDevice> defaultDevice() override;
    std::variant<std::unique_ptr<MicrophoneCapture>, Error> createCapture(const AudioDevice &device) override;
    // A subscription to the server's source events (see PulseDeviceWatch).
    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override;

private:
    struct Snapshot
    {
        std::vector<AudioDevice> sources;
        QString defaultSourceName;
    };
    static std::optional<Snapshot> query();
};
