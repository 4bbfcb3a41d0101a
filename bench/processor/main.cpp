// Benchmark: the recording processor against the ffmpeg command line doing the same job (copy
// the AAC track into audio.m4a, one JPEG every 2 s, at most 1024 px) on a 180-second 1920x1080
// 30 fps recording made with the recorder's settings (x264 ultrafast, yuv420p, a keyframe every
// 2 s, AAC mono 44.1 kHz 64 kbit/s). Two command lines: the plain one, which decodes every frame,
// and the one an ffmpeg expert writes for such a movie, which decodes keyframes only
// (-skip_frame nokey, -fps_mode passthrough). Each run is a child process, so wall time, CPU time
// and peak memory are its own.
//
//   bench_processor [--runs N] [--movie PATH] [--cores N] [--lanes N]
//
// --cores N keeps every child on the first N cores; --lanes N gives the processor N frame lanes
// (default: one per core it may use). The movie is made with the ffmpeg command
// line on first use and kept (default: next to this program). Targets: the processor at most 0.3x
// the keyframes-only command's wall time and 0.4x its memory; on 2 cores no slower than it.
#include "common/LogStore.h"
#include "pipeline/RecordingProcessor.h"
#include "pipeline/TemporaryFiles.h"
#include "platform/linux/FfmpegMovieMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
struct Measure
{
    double wall = 0, cpu = 0, peakMb = 0;
    int exitCode = -1;
};

int g_cores = 0; // 0: every core

Measure runChild(const std::vector<std::string> &argv, bool quiet = false)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (g_cores > 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (int cpu = 0; cpu < g_cores; ++cpu)
                CPU_SET(cpu, &set);
            sched_setaffinity(0, sizeof set, &set);
        }
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.peakMb = double(usage.ru_maxrss) / 1024.0;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

int g_lanes = 0; // 0: the processor's default

QCoro::Task<> processInto(QString movie, std::optional<Result<ProcessedRecording, RunError>> *out)
{
    RecordingProcessor processor(std::make_shared<FfmpegMovieMedia>(), g_lanes > 0 ? g_lanes : RecordingProcessor::defaultFrameLanes());
    // With LUMKO_BENCH_STAGES set, the child tells when each stage began.
    QElapsedTimer clock;
    clock.start();
    RecordingProcessor::StageLabelSink stages;
    if (qEnvironmentVariableIsSet("LUMKO_BENCH_STAGES"))
        stages = [clock](const QString &label) {
            std::fprintf(stderr, "%6lld ms  %s\n", clock.elapsed(), qPrintable(label));
        };
    const CancellationToken token;
    auto processed = co_await processor.process(movie, stages, token);
    out->emplace(std::move(processed));
    if (stages)
        std::fprintf(stderr, "%6lld ms  done\n", clock.elapsed());
}

// Child: the processor on the movie, working directories under tmp.
int runProcessor(int argc, char **argv, const QString &movie, const QString &tmp)
{
    QCoreApplication app(argc, argv);
    LogStore::instance().setSinkForTesting([](LogLevel, const QString &, const QString &) {});
    TemporaryFiles::setDirectoryForTesting(tmp);
    std::optional<Result<ProcessedRecording, RunError>> result;
    QCoro::waitFor(processInto(movie, &result));
    if (!result->ok()) {
        std::fprintf(stderr, "processing failed\n");
        return 1;
    }
    return result->value().frames.size() == 90 ? 0 : 2;
}

int countFiles(const QString &dir, const QString &pattern)
{
    int n = 0;
    for (const QFileInfo &info : QDir(dir).entryInfoList({pattern}, QDir::Files))
        n += info.size() > 0 ? 1 : 0;
    return n;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "--idle") {
        // The child's libraries and set-up without the work: what the process costs before it starts.
        QCoreApplication app(argc, argv);
        RecordingProcessor processor(std::make_shared<FfmpegMovieMedia>());
        return 0;
    }
    if (argc == 5 && std::string(argv[1]) == "--child") {
        g_lanes = std::atoi(argv[4]);
        return runProcessor(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }

    int runs = 3;
    std::string movie = (QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + "/processor-bench-180s.mov").toStdString();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--movie")
            movie = argv[i + 1];
        else if (std::string(argv[i]) == "--lanes")
            g_lanes = std::max(0, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--cores")
            g_cores = std::max(0, std::atoi(argv[i + 1]));
    }
    if (!QFileInfo::exists(QString::fromStdString(movie))) {
        std::printf("making %s ...\n", movie.c_str());
        const Measure made = runChild({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       "testsrc2=s=1920x1080:r=30:d=180", "-f", "lavfi", "-i",
                                       "sine=f=440:d=180:sample_rate=44100", "-c:v", "libx264", "-preset", "ultrafast",
                                       "-pix_fmt", "yuv420p", "-g", "60", "-keyint_min", "60", "-sc_threshold", "0",
                                       "-c:a", "aac", "-ac", "1", "-ar", "44100", "-b:a", "64k", movie});
        if (made.exitCode != 0) {
            std::fprintf(stderr, "could not make the movie (is ffmpeg installed?)\n");
            return 1;
        }
    }

    struct Series
    {
        std::vector<double> wall, cpu, peak;
        void add(const Measure &m) { wall.push_back(m.wall), cpu.push_back(m.cpu), peak.push_back(m.peakMb); }
    };
    Series processor, plain, keyframes;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir lumkoDir, ffmpegDir, keyDir;
        const Measure lumko =
            runChild({argv[0], "--child", movie, lumkoDir.path().toStdString(), std::to_string(g_lanes)});
        const std::string out = ffmpegDir.path().toStdString();
        const Measure ff = runChild({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, "-map", "0:a:0", "-c:a",
                                     "copy", out + "/audio.m4a", "-map", "0:v:0", "-vf",
                                     "fps=1/2:start_time=2,scale=1024:576:flags=lanczos", "-q:v", "5",
                                     "-start_number", "0", out + "/frame-%03d.jpg"});
        const std::string keyOut = keyDir.path().toStdString();
        const Measure key = runChild({"ffmpeg", "-nostdin", "-v", "error", "-y", "-skip_frame", "nokey", "-i", movie,
                                      "-map", "0:a:0", "-c:a", "copy", keyOut + "/audio.m4a", "-map", "0:v:0",
                                      "-fps_mode", "passthrough", "-vf", "scale=1024:576:flags=lanczos", "-q:v", "5",
                                      "-start_number", "0", keyOut + "/frame-%03d.jpg"});
        const int ffFrames = countFiles(ffmpegDir.path(), QStringLiteral("frame-*.jpg"));
        const int keyFrames = countFiles(keyDir.path(), QStringLiteral("frame-*.jpg"));
        if (lumko.exitCode != 0 || ff.exitCode != 0 || key.exitCode != 0 || ffFrames != 90 || keyFrames < 89) {
            std::fprintf(stderr, "run %d failed: processor exit %d, ffmpeg exit %d with %d frames, keyframes-only "
                                 "exit %d with %d frames\n",
                         run, lumko.exitCode, ff.exitCode, ffFrames, key.exitCode, keyFrames);
            return 1;
        }
        std::printf("run %d  processor: wall %5.2f s cpu %5.2f s peak %6.1f MB | ffmpeg: wall %5.2f s cpu %5.2f s "
                    "peak %6.1f MB | keyframes-only: wall %5.2f s cpu %5.2f s peak %6.1f MB\n",
                    run + 1, lumko.wall, lumko.cpu, lumko.peakMb, ff.wall, ff.cpu, ff.peakMb, key.wall, key.cpu,
                    key.peakMb);
        processor.add(lumko), plain.add(ff), keyframes.add(key);
    }

    // Start-up memory of both programs (their libraries, mostly FFmpeg's dependencies), once.
    const Measure idle = runChild({argv[0], "--idle"});
    const Measure ffmpegIdle = runChild({"ffmpeg", "-version"}, true);
    const auto row = [](const char *name, const Series &s) {
        std::printf("%-30s %8.2f  %8.2f  %9.1f\n", name, median(s.wall), median(s.cpu), median(s.peak));
    };
    const auto ratio = [](const char *name, const Series &a, const Series &b) {
        std::printf("%-30s %8.2fx %8.2fx %9.2fx\n", name, median(a.wall) / median(b.wall), median(a.cpu) / median(b.cpu),
                    median(a.peak) / median(b.peak));
    };
    std::printf("\nmedian of %d runs on %s cores   wall (s)   cpu (s)   peak (MB)\n", runs,
                g_cores > 0 ? std::to_string(g_cores).c_str() : "all");
    row("processor", processor);
    row("ffmpeg, every frame decoded", plain);
    row("ffmpeg, keyframes only", keyframes);
    ratio("processor / every frame", processor, plain);
    ratio("processor / keyframes only", processor, keyframes);
    std::printf("start-up memory: processor %.1f MB, ffmpeg %.1f MB; above it: processor %.1f MB, keyframes-only "
                "%.1f MB (%.2fx)\n",
                idle.peakMb, ffmpegIdle.peakMb, median(processor.peak) - idle.peakMb,
                median(keyframes.peak) - ffmpegIdle.peakMb,
                (median(processor.peak) - idle.peakMb) / (median(keyframes.peak) - ffmpegIdle.peakMb));
    const double wallRatio = median(processor.wall) / median(keyframes.wall);
    const double memRatio = median(processor.peak) / median(keyframes.peak);
    if (g_cores > 0 && g_cores <= 2)
        std::printf("target on %d cores: wall <= 1.00x the keyframes-only command %s\n", g_cores,
                    wallRatio <= 1.0 ? "met" : "MISSED");
    else
        std::printf("targets against the keyframes-only command: wall <= 0.30x %s, memory <= 0.40x %s\n",
                    wallRatio <= 0.3 ? "met" : "MISSED", memRatio <= 0.4 ? "met" : "MISSED");
    return 0;
}
