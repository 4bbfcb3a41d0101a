// Benchmark: the recording processor against the ffmpeg command line doing the same job (copy
// the AAC track into audio.m4a, one JPEG every 2 s from 2 s on, at most 1024 px) on a
// 180-second 1920x1080 30 fps recording made with the recorder's settings (x264 ultrafast,
// yuv420p, a keyframe every 2 s, AAC mono 44.1 kHz 64 kbit/s). Each run is a child process, so
// wall time, CPU time and peak memory are its own.
//
//   bench_processor [--runs N] [--movie PATH]
//
// The movie is made with the ffmpeg command line on first use and kept (default: next to this
// program). Targets: the processor at most 0.4x the command line's wall time and 0.5x its memory.
#include "common/LogStore.h"
#include "pipeline/RecordingProcessor.h"
#include "pipeline/TemporaryFiles.h"
#include "platform/linux/FfmpegMovieMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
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

Measure runChild(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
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

QCoro::Task<> processInto(QString movie, std::optional<Result<ProcessedRecording, RunError>> *out)
{
    RecordingProcessor processor{std::make_shared<FfmpegMovieMedia>()};
    out->emplace(co_await processor.process(movie, nullptr, CancellationToken()));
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
    if (argc == 4 && std::string(argv[1]) == "--child")
        return runProcessor(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    int runs = 3;
    std::string movie = (QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath() + "/processor-bench-180s.mov").toStdString();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--movie")
            movie = argv[i + 1];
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

    std::vector<double> lw, lc, lm, fw, fc, fm;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir lumkoDir, ffmpegDir;
        const Measure lumko = runChild({argv[0], "--child", movie, lumkoDir.path().toStdString()});
        const std::string out = ffmpegDir.path().toStdString();
        const Measure ff = runChild({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", movie, "-map", "0:a:0", "-c:a",
                                     "copy", out + "/audio.m4a", "-map", "0:v:0", "-vf",
                                     "fps=1/2:start_time=2,scale=1024:576:flags=lanczos", "-q:v", "5",
                                     "-start_number", "0", out + "/frame-%03d.jpg"});
        const int ffFrames = countFiles(ffmpegDir.path(), QStringLiteral("frame-*.jpg"));
        if (lumko.exitCode != 0 || ff.exitCode != 0 || ffFrames != 90) {
            std::fprintf(stderr, "run %d failed: processor exit %d, ffmpeg exit %d with %d frames\n", run,
                         lumko.exitCode, ff.exitCode, ffFrames);
            return 1;
        }
        std::printf("run %d  processor: wall %6.2f s  cpu %6.2f s  peak %6.1f MB | ffmpeg: wall %6.2f s  cpu %6.2f s  "
                    "peak %6.1f MB\n",
                    run + 1, lumko.wall, lumko.cpu, lumko.peakMb, ff.wall, ff.cpu, ff.peakMb);
        lw.push_back(lumko.wall), lc.push_back(lumko.cpu), lm.push_back(lumko.peakMb);
        fw.push_back(ff.wall), fc.push_back(ff.cpu), fm.push_back(ff.peakMb);
    }

    const double wallRatio = median(lw) / median(fw), cpuRatio = median(lc) / median(fc), memRatio = median(lm) / median(fm);
    std::printf("\nmedian of %d runs       wall (s)   cpu (s)   peak (MB)\n", runs);
    std::printf("processor             %8.2f  %8.2f  %9.1f\n", median(lw), median(lc), median(lm));
    std::printf("ffmpeg command line   %8.2f  %8.2f  %9.1f\n", median(fw), median(fc), median(fm));
    std::printf("ratio                 %8.2fx %8.2fx %9.2fx\n", wallRatio, cpuRatio, memRatio);
    std::printf("targets: wall <= 0.40x %s, memory <= 0.50x %s\n", wallRatio <= 0.4 ? "met" : "MISSED",
                memRatio <= 0.5 ? "met" : "MISSED");
    return 0;
}
