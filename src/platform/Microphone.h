#pragma once

#include "common/Error.h"
#include "platform/AudioBuffer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// One audio input device.
struct AudioDevice
{
    QString uniqueId;      // stable identifier, stored in the preferences
    QString localizedName; // what the user sees
    bool operator==(const AudioDevice &) const = default;
};

// One microphone being read.
class MicrophoneCapture
{
public:
    // Called for every buffer of samples on the capture's own delivery thread.
    using SampleHandler = std::function<void(const AudioBuffer &)>;
    // Called, from any thread, when the running capture fails; the error when one is known. The
    // sound server gone (stopped, restarted) is AudioErrorCode::serverGone, the device gone is not.
    using RuntimeErrorHandler = std::function<void(const std::optional<Error> &)>;

    virtual ~MicrophoneCapture() = default;

    // Installs the sample receiver; the delivery thread carries queueLabel as its name. False when
    // the capture cannot deliver.
    virtual bool addOutput(SampleHandler handler, const QString &queueLabel) = 0;
    virtual void setRuntimeErrorHandler(RuntimeErrorHandler handler) = 0;
    // Blocking, off the main thread: starts reading and returns once samples flow, or with the
    // reason they cannot; a sound server that does not answer within a short limit is a reason
    // (AudioErrorCode::serverNotAnswering).
    virtual std::optional<Error> startRunning() = 0;
    // Blocking, but never waiting on the sound server: stops reading; afterwards no handler is
    // called any more. Safe to call twice.
    virtual void stopRunning() = 0;
};

// Keeps a device watch alive; destroying it stops the watch.
class DeviceWatch
{
public:
    virtual ~DeviceWatch() = default;
};

// The system's microphones.
class MicrophoneService
{
public:
    virtual ~MicrophoneService() = default;

    // Calls `changed` on the main thread whenever an input device appears, disappears or changes,
    // as the sound server announces it (no polling), until the handle is destroyed. The caller then
    // asks devices() again. The watch follows the server across its restarts: its devices go when
    // it stops and come back when it (or a first one) is there again. A server that stops answering
    // counts as stopped once it leaves a fresh question unanswered for a short time, and its
    // devices come back when it answers. Returns at once; null only when the service cannot watch
    // at all.
    [[nodiscard]] virtual std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) = 0;

    // The lists below answer from what the sound server last said, without waiting on it (a short,
    // bounded wait at most, for the very first answer), so the main thread may ask.
    // Every input device, monitors of outputs excluded.
    virtual std::vector<AudioDevice> devices() = 0;
    virtual std::optional<AudioDevice> device(const QString &uniqueId) = 0;
    // The system's default input; absent when there is none (or no sound server that answers).
    virtual std::optional<AudioDevice> defaultDevice() = 0;
    // False while the lists are empty because a sound server that is there does not answer
    // (stopped, hung), or has not yet answered since Lumko started, not because there is no server
    // or no input.
    virtual bool soundServerAnswers() = 0;
    // True while the lists are empty because no sound server runs to ask (none was started, or the
    // one there stopped and none is back yet), not because a server has no input.
    virtual bool noSoundServer() = 0;
    // True while the lists are empty because a sound server that is there, and keeps answering,
    // has not yet given its first list since Lumko started (soundServerAnswers() is false then):
    // Lumko is still asking. Past the time limit that counts as not answering.
    virtual bool firstListPending() = 0;
    // While soundServerAnswers() is false: the inputs the server listed last before it stopped
    // answering, as it named them. Whether they are still there is unknown and none can be read
    // until it answers, but a list may name the chosen one by them. Empty otherwise.
    virtual std::vector<AudioDevice> devicesBeforeSilence() = 0;
    // A capture of the device; not started yet.
    virtual std::variant<std::unique_ptr<MicrophoneCapture>, Error> createCapture(const AudioDevice &device) = 0;
};
