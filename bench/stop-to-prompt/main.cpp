// Benchmark: what a user waits for on this machine after pressing Stop. Real recordings of the
// whole display with the microphone, made by the application state with the real recording
// session; then Stop, and the run to the result pill with the real processor and service
// clients against a loopback service (on a thread of its own) that answers at once. The key
// comes from the desktop's keyring, as in the application. Run through run-bench.sh:
//
//   bench_stop_to_prompt [--short-runs N] [--long-runs N] [--short S] [--long S]
//
// Defaults: 5 recordings of 30 s and 3 of 180 s (stopped at 179.5 s, before the automatic
// stop). Printed per length: median and 95th percentile of each stage (finishing the movie,
// processing, transcription request, prompt request) and of the whole local time.
// Targets: the 180 s recording under 1.0 s, the 30 s one under 0.4 s.
#include "platform/linux/gui/LinuxPlatform.h"
#include "app/AppState.h"
#include "app/KeychainStore.h"
#include "app/LiveRunServices.h"
#include "common/LogStore.h"
#include "pipeline/RecordingSessionAdapter.h"
#include "support/FakeModelService.h"
#include "support/ServiceFixtures.h"

#include <QProcessEnvironment>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <QCoroTask>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <vector>

using Reply = FakeModelService::Reply;

namespace {
constexpr int kStages = 4;
const char *const kStageNames[kStages] = {"finishing the movie", "processing", "transcription request",
                                          "prompt request"};

// The loopback service on a thread of its own, so that its work does not count as the run's.
class ServiceThread : public QThread
{
public:
    explicit ServiceThread(int answers, double seconds) : m_answers(answers), m_seconds(seconds) {}

    QUrl start()
    {
        QThread::start();
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_baseUrl.isEmpty(); });
        return m_baseUrl;
    }

protected:
    void run() override
    {
        FakeModelService service;
        // A narration of one sentence every five seconds, as a transcription answers it.
        QList<TranscriptSegment> segments;
        QString text;
        for (double t = 0; t + 4 < m_seconds; t += 5) {
            const QString sentence = QStringLiteral("Here I point at the panel and say what should change next.");
            segments.append({t, t + 4, sentence});
            text += sentence + QLatin1Char(' ');
        }
        for (int i = 0; i < m_answers; ++i) {
            service.enqueue(QStringLiteral("audio/transcriptions"),
                            Reply::json(200, ServiceFixtures::transcriptionAnswer(text.trimmed(), segments)));
            service.enqueue(QStringLiteral("chat/completions"),
                            Reply::json(200, ServiceFixtures::chatAnswer(
                                                 QStringLiteral("# Task\nMake the panel bigger.\n"), 24000, 400)));
        }
        {
            std::lock_guard lock(m_mutex);
            m_baseUrl = service.baseUrl();
        }
        m_ready.notify_all();
        exec();
    }

private:
    int m_answers;
    double m_seconds;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    QUrl m_baseUrl;
};

void waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

struct RunTimes
{
    double stage[kStages] = {0, 0, 0, 0}; // seconds
    double total() const { return stage[0] + stage[1] + stage[2] + stage[3]; }
};

// One recording of `seconds`, then Stop and the run to its result.
std::optional<RunTimes> recordAndRun(AppState &app, double seconds)
{
    app.startRecording(std::nullopt, {});
    waitUntil([&] { return app.state() != RecordingState::idle(); }, 20000);
    if (app.state() != RecordingState::recording()) {
        std::fprintf(stderr, "the recording did not start (%s)\n", qPrintable(app.state().name()));
        return std::nullopt;
    }
    waitUntil([&] { return app.elapsedSeconds() >= seconds; }, int(seconds * 1000) + 20000);

    // Stage boundaries: the state turns to processing once the movie is finished, the label to
    // the transcription once processing is done, then to the prompt; the result ends the run.
    QElapsedTimer clock;
    double marks[kStages] = {-1, -1, -1, -1};
    const auto mark = [&](int stage) {
        if (marks[stage] < 0)
            marks[stage] = double(clock.nsecsElapsed()) / 1e9;
    };
    QObject context;
    QObject::connect(&app, &AppState::stateChanged, &context, [&] {
        if (app.state() == RecordingState::processing())
            mark(0);
        else if (app.state() == RecordingState::done())
            mark(3);
    });
    QObject::connect(&app, &AppState::processingStageLabelChanged, &context, [&] {
        if (app.processingStageLabel() == AppState::transcribingLabel)
            mark(1);
        else if (app.processingStageLabel() == AppState::writingPromptLabel)
            mark(2);
    });
    clock.start();
    app.stop();
    waitUntil([&] { return app.state() == RecordingState::done() || app.state().isFailed(); }, 120000);
    const bool done = app.state() == RecordingState::done();
    if (!done)
        std::fprintf(stderr, "the run ended as %s\n", qPrintable(app.state().name()));
    app.dismiss(); // removes the working directory
    if (!done || std::any_of(std::begin(marks), std::end(marks), [](double m) { return m < 0; }))
        return std::nullopt;
    RunTimes times;
    for (int i = 0; i < kStages; ++i)
        times.stage[i] = marks[i] - (i == 0 ? 0 : marks[i - 1]);
    return times;
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    // Nearest rank: with few runs the 95th percentile is the slowest.
    const size_t rank = size_t(std::ceil(p * double(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

void report(double seconds, const std::vector<RunTimes> &runs, double target)
{
    std::printf("\n%.1f s recordings, %zu runs      median (ms)   p95 (ms)\n", seconds, runs.size());
    const auto row = [&](const char *name, const std::function<double(const RunTimes &)> &value) {
        std::vector<double> v;
        for (const RunTimes &r : runs)
            v.push_back(value(r) * 1000);
        std::printf("  %-26s %10.0f %10.0f\n", name, percentile(v, 0.5), percentile(v, 0.95));
    };
    for (int i = 0; i < kStages; ++i)
        row(kStageNames[i], [i](const RunTimes &r) { return r.stage[i]; });
    row("local time, Stop to result", [](const RunTimes &r) { return r.total(); });
    std::vector<double> totals;
    for (const RunTimes &r : runs)
        totals.push_back(r.total());
    const double median = percentile(totals, 0.5);
    std::printf("  target: median under %.0f ms %s\n", target * 1000, median < target ? "met" : "MISSED");
}

int argument(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (!qEnvironmentVariableIsSet("LUMKO_HEADLESS_DESKTOP")) {
        std::fprintf(stderr, "run through bench/stop-to-prompt/run-bench.sh\n");
        return 2;
    }
    const QStringList args = application.arguments();
    const int shortRuns = argument(args, QStringLiteral("--short-runs"), 5);
    const int longRuns = argument(args, QStringLiteral("--long-runs"), 3);
    const double shortSeconds = argument(args, QStringLiteral("--short"), 30);
    const double longSeconds = argument(args, QStringLiteral("--long"), 180) - 0.5; // before the automatic stop
    LogStore::instance().setSinkForTesting([](LogLevel, const QString &, const QString &) {});

    // The real platform, assembled as the application assembles it.
    PlatformServices platform = LinuxPlatform::assemble(QProcessEnvironment::systemEnvironment());
    const KeychainStore keychain = KeychainStore::forApiKey(*platform.secrets);
    std::optional<Result<SecretWrite, Error>> saved;
    QCoro::waitFor([&]() -> QCoro::Task<> {
        const QString key = QStringLiteral("sk-bench");
        auto result = co_await keychain.save(key);
        saved.emplace(std::move(result));
    }());
    if (!saved || !saved->ok()) {
        std::fprintf(stderr, "the keyring did not take the key\n");
        return 1;
    }

    ServiceThread service(shortRuns + longRuns, longSeconds);
    OpenAIClient::Settings settings = OpenAIClient::defaultSettings();
    settings.baseUrl = service.start();
    AppState app(RecordingSessionAdapter::factory([capture = platform.capture] { return capture; }),
                 makeLiveRunServices(settings, keychainApiKeySource(keychain), platform.media));

    int status = 0;
    for (const auto &[seconds, runs, target] : {std::tuple{shortSeconds, shortRuns, 0.4}, std::tuple{longSeconds, longRuns, 1.0}}) {
        std::vector<RunTimes> results;
        for (int run = 0; run < runs; ++run) {
            const std::optional<RunTimes> times = recordAndRun(app, seconds);
            if (!times) {
                status = 1;
                continue;
            }
            std::printf("%.1f s run %d: %.0f ms (finish %.0f, processing %.0f, transcription %.0f, prompt %.0f)\n",
                        seconds, run + 1, times->total() * 1000, times->stage[0] * 1000, times->stage[1] * 1000,
                        times->stage[2] * 1000, times->stage[3] * 1000);
            std::fflush(stdout);
            results.push_back(*times);
        }
        if (!results.empty())
            report(seconds, results, target);
    }
    service.quit();
    service.wait();
    std::printf("\ncores: %d (the machine may be shared: compare runs of one sitting)\n", QThread::idealThreadCount());
    return status;
}
