/*
 * Services hand out streams and captures that copy the service's failure settings when made, and
 * keep a pointer to the newest one for the test. The test pushes frames and buffers through the
 * handler stored by addOutput(), and they pass only after a successful start. The movie writer
 * keeps all its bookkeeping in a log shared with the test, behind that log's mutex. platform()
 * bundles these objects with a shared clock.
 */
#include "support/FakeCapturePlatform.h"

#include <QFile>

#include <algorithm>
#include <cstring>

// Clears the service's lastStream only while it still points here, so freeing an older stream
// leaves a newer one registered.
FakeScreenStream::~FakeScreenStream()
{
    if (registeredAs && *registeredAs == this)
        *registeredAs = nullptr;
}

// A set addOutputError fails the call before the handler is stored, so every later deliver()
// returns false.
std::optional<Error> FakeScreenStream::addOutput(SampleHandler handler, const QString &label)
{
    if (addOutputError)
        return addOutputError;
    m_handler = std::move(handler);
    queueLabel = label;
    return std::nullopt;
}

std::optional<Error> FakeScreenStream::startCapture()
{
    if (startError)
        return startError;
    started = true;
    return std::nullopt;
}

// whileStopping runs only for a started stream and before started is cleared, so it sees the
// stream still running; stopCalls counts every call.
void FakeScreenStream::stopCapture()
{
    if (started && whileStopping)
        whileStopping();
    started = false;
    ++stopCalls;
}

bool FakeScreenStream::deliver(const VideoFrame &frame)
{
    if (!started || !m_handler)
        return false;
    m_handler(frame);
    return true;
}

// Four pixels of four bytes each per row make the 16-byte stride; no pixel data is set here.
VideoFrame FakeScreenStream::frame(int64_t ptsNs, std::optional<int> status)
{
    VideoFrame frame;
    frame.width = 4;
    frame.height = 4;
    frame.stride = 16;
    frame.ptsNs = ptsNs;
    frame.status = status;
    return frame;
}

// Changing the service's failure settings later affects only streams created after that.
std::unique_ptr<ScreenStream> FakeScreenCaptureService::createStream(const ContentFilter &filter,
                                                                     const StreamConfiguration &configuration,
                                                                     StopHandler onStoppedWithError)
{
    auto stream = std::make_unique<FakeScreenStream>();
    stream->filter = filter;
    stream->configuration = configuration;
    stream->onStoppedWithError = std::move(onStoppedWithError);
    stream->addOutputError = addOutputError;
    stream->startError = startError;
    stream->whileStopping = whileStopping;
    lastStream = stream.get();
    stream->registeredAs = &lastStream;
    return stream;
}

bool FakeMicrophoneCapture::addOutput(SampleHandler handler, const QString &label)
{
    if (!addOutputResult)
        return false;
    m_handler = std::move(handler);
    queueLabel = label;
    return true;
}

void FakeMicrophoneCapture::setRuntimeErrorHandler(RuntimeErrorHandler handler) { m_runtimeError = std::move(handler); }

std::optional<Error> FakeMicrophoneCapture::startRunning()
{
    if (startError)
        return startError;
    running = true;
    return std::nullopt;
}

void FakeMicrophoneCapture::stopRunning()
{
    running = false;
    ++stopCalls;
}

bool FakeMicrophoneCapture::deliver(const AudioBuffer &buffer)
{
    if (!running || !m_handler)
        return false;
    m_handler(buffer);
    return true;
}

// Reaches the handler whether or not the capture is running; with no handler set nothing happens.
void FakeMicrophoneCapture::failAtRuntime(const std::optional<Error> &error)
{
    if (m_runtimeError)
        m_runtimeError(error);
}

// Mono float32 at 44100 Hz; the floats are copied byte for byte, so three samples make a 12-byte
// buffer.
AudioBuffer FakeMicrophoneCapture::floatBuffer(int64_t ptsNs, std::vector<float> samples)
{
    AudioBuffer buffer;
    buffer.format = AudioFormat::float32(1, 44100);
    buffer.data = QByteArray(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * sizeof(float)));
    buffer.ptsNs = ptsNs;
    return buffer;
}

std::optional<AudioDevice> FakeMicrophoneService::device(const QString &uniqueId)
{
    for (const AudioDevice &device : deviceList) {
        if (device.uniqueId == uniqueId)
            return device;
    }
    return std::nullopt;
}

// The list is moved aside rather than dropped, so devicesBeforeSilence() still names the devices
// while devices() is empty.
void FakeMicrophoneService::stopAnswering()
{
    serverAnswers = false;
    listBeforeSilence = std::move(deviceList);
    deviceList.clear();
}

void FakeMicrophoneService::stopServer()
{
    serverRunning = false;
    deviceList.clear();
}

// An unset default, or an id no longer in deviceList, gives no device.
std::optional<AudioDevice> FakeMicrophoneService::defaultDevice()
{
    return defaultId ? device(*defaultId) : std::nullopt;
}

std::variant<std::unique_ptr<MicrophoneCapture>, Error> FakeMicrophoneService::createCapture(const AudioDevice &device)
{
    // createError wins; otherwise the capture takes the service's current failure settings.
    if (createError)
        return *createError;
    auto capture = std::make_unique<FakeMicrophoneCapture>();
    capture->device = device;
    capture->addOutputResult = addOutputResult;
    capture->startError = startError;
    lastCapture = capture.get();
    return capture;
}

bool FakeMovieWriter::addVideoInput(const VideoSettings &settings)
{
    std::lock_guard lock(m_log->mutex);
    if (!m_log->addVideoResult)
        return false;
    m_log->video = settings;
    return true;
}

bool FakeMovieWriter::addAudioInput(const AudioSettings &settings)
{
    std::lock_guard lock(m_log->mutex);
    if (!m_log->addAudioResult)
        return false;
    m_log->audio = settings;
    return true;
}

bool FakeMovieWriter::startWriting()
{
    std::lock_guard lock(m_log->mutex);
    if (!m_log->startResult) {
        m_status = Status::failed;
        return false;
    }
    QFile file(m_path);
    // Opening for writing creates or empties the file at m_path; nothing is ever written to it.
    file.open(QIODevice::WriteOnly);
    m_status = Status::writing;
    return true;
}

void FakeMovieWriter::startSession(int64_t ptsNs)
{
    std::lock_guard lock(m_log->mutex);
    m_log->sessionStart = ptsNs;
}

// The atomic flag is read without the mutex, so a test can flip readiness while another thread
// appends.
bool FakeMovieWriter::isReadyForMoreMediaData(Track) const { return m_log->ready; }

void FakeMovieWriter::appendVideo(const VideoFrame &frame)
{
    std::lock_guard lock(m_log->mutex);
    m_log->videoPts.push_back(frame.ptsNs);
}

void FakeMovieWriter::appendAudio(const AudioBuffer &buffer)
{
    std::lock_guard lock(m_log->mutex);
    m_log->audioPts.push_back(buffer.ptsNs);
}

void FakeMovieWriter::markAsFinished(Track track)
{
    std::lock_guard lock(m_log->mutex);
    (track == Track::video ? m_log->videoFinished : m_log->audioFinished) = true;
}

void FakeMovieWriter::finishWriting()
{
    std::lock_guard lock(m_log->mutex);
    m_log->finishCalled = true;
    m_status = m_log->completes ? Status::completed : Status::failed;
}

std::optional<Error> FakeMovieWriter::error() const
{
    std::lock_guard lock(m_log->mutex);
    return m_log->error;
}

CapturePlatform FakeCapturePlatform::platform()
{
    CapturePlatform platform;
    platform.screens = screens;
    platform.microphones = microphones;
    // The log and createWriterError are captured as they stand now: every writer made shares that
    // one log, and a later change of createWriterError does not reach this platform.
    platform.createMovieWriter = [log = writer, error = createWriterError](
                                     const QString &path) -> std::variant<std::unique_ptr<MovieWriter>, Error> {
        if (error)
            return *error;
        return std::make_unique<FakeMovieWriter>(path, log);
    };
    // The clock reads the shared atomic, so storing into `now` moves time for a platform already
    // handed out.
    platform.clock = [now = now] { return now->load(); };
    return platform;
}

// Holds the only strong reference to the callback; the service keeps weak ones, so freeing the
// watch stops its calls.
struct FakeMicrophoneService::Watch final : DeviceWatch
{
    std::shared_ptr<std::function<void()>> changed;
};

std::unique_ptr<DeviceWatch> FakeMicrophoneService::watchDevices(std::function<void()> changed)
{
    auto watch = std::make_unique<Watch>();
    watch->changed = std::make_shared<std::function<void()>>(std::move(changed));
    m_watchers.push_back(watch->changed);
    return watch;
}

void FakeMicrophoneService::announceChange()
{
    for (const auto &weak : m_watchers) {
        if (auto changed = weak.lock())
            (*changed)();
    }
}

int FakeMicrophoneService::liveWatches() const
{
    return int(std::count_if(m_watchers.begin(), m_watchers.end(), [](const auto &weak) { return !weak.expired(); }));
}
