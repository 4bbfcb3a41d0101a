#pragma once

#include "platform/Microphone.h"
#include "platform/linux/PulseSourceMirror.h"

#include <functional>
#include <memory>

// One list's interest in the sound server's inputs: `changed` runs on the main thread whenever
// the mirror's sources or default source change, until the watch is destroyed. Made and destroyed
// on the main thread; it keeps the mirror alive.
class PulseDeviceWatch final : public DeviceWatch
{
public:
    PulseDeviceWatch(std::shared_ptr<PulseSourceMirror> mirror, std::function<void()> changed);
    ~PulseDeviceWatch() override;
    PulseDeviceWatch(const PulseDeviceWatch &) = delete;
    PulseDeviceWatch &operator=(const PulseDeviceWatch &) = delete;

private:
    std::shared_ptr<PulseSourceMirror> m_mirror;
    PulseSourceMirror::ListenerId m_listener;
};
