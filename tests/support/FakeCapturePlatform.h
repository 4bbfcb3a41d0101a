#pragma once

#include "platform/CapturePlatform.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// Fakes of the capture services: tests deliver frames and buffers by hand (the calling thread
// plays the delivery thread), make streams and microphones fail, and read what the writer got.

class FakeScreenStream : public ScreenStream
{
public:
    ContentFilter filter;
    StreamConfiguration configuration;
    ScreenCaptureService::StopHandler onStoppedWithError;
    std::optional<Error> addOutputError;
    std::optional<Error> startError;
    QString queueLabel;
    std::atomic<bool> started{false};
    std::atomic<int> stopCalls{0};
    // Runs inside stopCapture() of the started stream, on the thread that stops it.
    std::function<void()> whileStopping;
    // The service's pointer to its newest stream; cleared when this stream is freed, so a test
    // never reads a stream the session already dropped.
    FakeScreenStream **registeredAs = nullptr;

    ~FakeScreenStream() override;
    std::optional<Error> addOutput(SampleHandler handler, const QString &label) override;
    std::optional<Error> startCapture() override;
    void stopCapture() override;

    // Delivers one frame as the platform would; false when the stream is not running.
    bool deliver(const VideoFrame &frame);
    static VideoFrame frame(int64_t ptsNs, std::optional<int> status = std::nullopt);

private:
    SampleHandler m_handler;
};

class FakeScreenCaptureService : public ScreenCaptureService
{
public:
    std::variant<ShareableContent, Error> content = ShareableContent{{{1, 1440, 900}}, {}};
    std::vector<CaptureScreen> screenList{{QStringLiteral("Main"), QRectF(0, 0, 1440, 900), 1u}};
    std::optional<CaptureScreen> main = screenList.front();
    // Applied to the next stream created.
    std::optional<Error> addOutputError;
    std::optional<Error> startError;
    std::function<void()> whileStopping;
    FakeScreenStream *lastStream = nullptr; // owned by the session; null once the session freed it

    std::variant<ShareableContent, Error> shareableContent() override { return content; }
    std::vector<CaptureScreen> screens() override { return screenList; }
    std::optional<CaptureScreen> mainScreen() override { return main; }
    std::unique_ptr<ScreenStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                               StopHandler onStoppedWithError) override;
};

class FakeMicrophoneCapture : public MicrophoneCapture
{
public:
    AudioDevice device;
    bool addOutputResult = true;
    std::optional<Error> startError;
    QString queueLabel;
    std::atomic<bool> running{false};
    std::atomic<int> stopCalls{0};

    bool addOutput(SampleHandler handler, const QString &label) override;
    void setRuntimeErrorHandler(RuntimeErrorHandler handler) override;
    std::optional<Error> startRunning() override;
    void stopRunning() override;

    bool deliver(const AudioBuffer &buffer);
    void failAtRuntime(const std::optional<Error> &error);
    static AudioBuffer floatBuffer(int64_t ptsNs, std::vector<float> samples);

private:
    SampleHandler m_handler;
    RuntimeErrorHandler m_runtimeError;
};

class FakeMicrophoneService : public MicrophoneService
{
public:
    std::vector<AudioDevice> deviceList{{QStringLiteral("mic-a"), QStringLiteral("Microphone A")},
                                        {QStringLiteral("mic-b"), QStringLiteral("Microphone B")}};
    std::optional<QString> defaultId = QStringLiteral("mic-a");
    std::optional<Error> createError;
    bool addOutputResult = true;
    std::optional<Error> startError;
    FakeMicrophoneCapture *lastCapture = nullptr; // owned by the session
    bool serverAnswers = true;
    bool serverRunning = true; // false: no server runs (then no devices are listed either)
    bool listPending = false; // the first list is on its way (serverAnswers is false then)
    std::vector<AudioDevice> listBeforeSilence; // while the server does not answer

    std::vector<AudioDevice> devices() override { return deviceList; }
    std::optional<AudioDevice> device(const QString &uniqueId) override;
    std::optional<AudioDevice> defaultDevice() override;
    bool soundServerAnswers() override { return serverAnswers; }
    bool noSoundServer() override { return !serverRunning; }
    bool firstListPending() override { return listPending; }
    std::vector<AudioDevice> devicesBeforeSilence() override { return serverAnswers ? std::vector<AudioDevice>{} : listBeforeSilence; }
    std::variant<std::unique_ptr<MicrophoneCapture>, Error> createCapture(const AudioDevice &device) override;
    std::unique_ptr<DeviceWatch> watchDevices(std::function<void()> changed) override;

    // Tells every live watch that the devices changed, as the sound server would.
    void announceChange();
    // The server stops answering as the device watch tells it: no devices, the last list kept
    // only to name them. Watches are not told; announceChange() does.
    void stopAnswering();
    // The server stops, as the device watch tells it: no server, no devices. Watches are not told.
    void stopServer();
    int liveWatches() const;

private:
    struct Watch;
    std::vector<std::weak_ptr<std::function<void()>>> m_watchers;
};

// What a FakeMovieWriter was asked to do; shared with the test, which outlives the writer.
struct FakeWriterLog
{
    std::mutex mutex;
    std::optional<MovieWriter::VideoSettings> video;
    std::optional<MovieWriter::AudioSettings> audio;
    std::optional<int64_t> sessionStart;
    std::vector<int64_t> videoPts;
    std::vector<int64_t> audioPts;
    bool videoFinished = false;
    bool audioFinished = false;
    bool finishCalled = false;
    std::atomic<bool> ready{true};

    // Configuration of the next writer.
    bool addVideoResult = true;
    bool addAudioResult = true;
    bool startResult = true;
    bool completes = true;
    std::optional<Error> error;

    std::vector<int64_t> videoFrames()
    {
        std::lock_guard lock(mutex);
        return videoPts;
    }
    std::vector<int64_t> audioBuffers()
    {
        std::lock_guard lock(mutex);
        return audioPts;
    }
};

class FakeMovieWriter : public MovieWriter
{
public:
    FakeMovieWriter(QString path, std::shared_ptr<FakeWriterLog> log) : m_path(std::move(path)), m_log(std::move(log)) {}

    bool addVideoInput(const VideoSettings &settings) override;
    bool addAudioInput(const AudioSettings &settings) override;
    bool startWriting() override; // creates the file
    void startSession(int64_t ptsNs) override;
    bool isReadyForMoreMediaData(Track track) const override;
    void appendVideo(const VideoFrame &frame) override;
    void appendAudio(const AudioBuffer &buffer) override;
    void markAsFinished(Track track) override;
    void finishWriting() override;
    Status status() const override { return m_status; }
    std::optional<Error> error() const override;

private:
    QString m_path;
    std::shared_ptr<FakeWriterLog> m_log;
    Status m_status = Status::unknown;
};

// A platform of fakes with a clock the test sets.
struct FakeCapturePlatform
{
    std::shared_ptr<FakeScreenCaptureService> screens = std::make_shared<FakeScreenCaptureService>();
    std::shared_ptr<FakeMicrophoneService> microphones = std::make_shared<FakeMicrophoneService>();
    std::shared_ptr<FakeWriterLog> writer = std::make_shared<FakeWriterLog>();
    std::optional<Error> createWriterError;
    std::shared_ptr<std::atomic<double>> now = std::make_shared<std::atomic<double>>(1000.0);

    CapturePlatform platform();
};
