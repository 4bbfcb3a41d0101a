/*
 * Registers `changed` with the shared mirror on construction and removes that listener on
 * destruction.
 */
#include "platform/linux/PulseDeviceWatch.h"

PulseDeviceWatch::PulseDeviceWatch(std::shared_ptr<PulseSourceMirror> mirror, std::function<void()> changed)
    : m_mirror(std::move(mirror)), m_listener(m_mirror->addListener(std::move(changed)))
{
}

PulseDeviceWatch::~PulseDeviceWatch() { m_mirror->removeListener(m_listener); }
