#pragma once

#include "platform/Microphone.h"
#include "platform/linux/WatchedSources.h"

#include <cstdint>
#include <memory>
#include <mutex>

class PulseSourceMirror;

// The PulseAudio sources as microphones: id = source name, localized name = its description,
// monitors of outputs left out, the server's default source as the system default.
// The lists answer at once from what the server last said (see PulseSourceMirror, started with the
// service, that is when the application starts, and kept while the service lives): the caller never
// waits on the server, but for the very first answer, and then no longer than
// SoundServerTimeLimit::answer after the service was made. With no server, or one that does not
// answer, there is no microphone. Made on the main thread (with the application's object in place);
// any thread may ask; watches are made and destroyed on the main thread.
class PulseMicrophoneService : public MicrophoneService
{
public:
    PulseMicrophoneService();
    ~PulseMicrophoneService() override;

    std::vector<AudioDevice> devices() override;
    std::optional<AudioDevice> device(const QString &uniqueId) override;
    std::optional<AudioDevice> defaultDevice() override;
    bool soundServerAnswers() override;
    bool noSoundServer() override;
    bool firstListPending() override;
    std::vector<AudioDevice> devicesBeforeSilence() override;
    std::variant<std::unique_ptr<MicrophoneCapture>, Error> createCapture(const AudioDevice &device) override;
    // Also asks the server afresh: a list that opens shows a server that stopped answering as gone.
    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override;
    // See PulseSourceMirror::sourcesGeneration(); never waits.
    std::uint64_t sourcesGeneration();
    // See PulseSourceMirror::listedSince().
    std::optional<WatchedSources::Answer> listedSince(std::uint64_t since, std::chrono::steady_clock::time_point until);
    // The sources as the microphone check reads them, for as long as `service` lives.
    static WatchedSources watchedBy(const std::shared_ptr<PulseMicrophoneService> &service);

private:
    // Null only when libpulse cannot run a connection at all.
    std::shared_ptr<PulseSourceMirror> mirror();

    std::mutex m_mutex;
    std::shared_ptr<PulseSourceMirror> m_mirror;
};
