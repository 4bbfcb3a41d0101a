// Capture benchmark (run through run-bench.sh):
//   bench_capture --content                  full-screen changing content (scrolling text and colour)
//   bench_capture --still-content            a still form where only a 200 x 100 field changes, with
//                                            the cursor moving, like a person narrating over a form
//   bench_capture --stimulus FIRST PERIOD N  flashes + tones for the A/V offset
//   bench_capture --compare SECONDS OUTDIR [CASE TARGET]
//                                            records with the session, then with the ffmpeg CLI,
//                                            and prints the figures (CASE names the content, TARGET
//                                            is the CPU ratio aimed at)
#include "pipeline/RecordingSession.h"
#include "platform/linux/gui/LinuxPlatform.h"
#include "support/MovieProbe.h"
#include "support/SyncStimulus.h"

#include <QApplication>
#include <QCursor>
#include <QPaintEvent>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

// Declared for posix_spawnp in spawn, which hands each child this process's environment unchanged,
// so the stimulus child and ffmpeg run under the same DISPLAY and audio settings as the benchmark.
extern char **environ;

namespace {
// One rate drives the content timers, ffmpeg's -framerate and the expected frame count in analyse;
// a 60.0 s video is expected to hold 60 × 30 = 1800 frames.
constexpr int kFps = 30;
// The bottom strip of the screen stays bare root window, where the stimulus flashes.
const QRect kContentArea(0, 0, 1920, 880);
// Rows 920 to 1039 lie below the content area's last row, 879, so neither content window ever
// paints over the pixels that MovieProbe::frameMeans averages to find flashes.
const QRect kFlashArea(40, 920, 260, 120);

// Full-screen-change case: a pre-rendered page is scrolled under a window the size of
// kContentArea, so nearly every captured frame differs from the one before.
class ContentWindow : public QWidget
{
public:
    // The page is three content heights tall, 2640 rows, and is drawn once here; the fixed seed 7
    // makes every run draw the same page, so benchmark runs see identical content.
    ContentWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        , m_page(kContentArea.width(), kContentArea.height() * 3, QImage::Format_RGB32)
    {
        // A tall page of text lines and coloured blocks that scrolls: most pixels change per frame.
        QRandomGenerator random(7);
        m_page.fill(Qt::white);
        QPainter painter(&m_page);
        QFont font = painter.font();
        font.setPixelSize(18);
        painter.setFont(font);
        // A text line every 24 rows; about one line in ten also gets a 60-row coloured block,
        // taller than the line spacing, so blocks reach under the following lines of text.
        for (int y = 0; y < m_page.height(); y += 24) {
            if (random.bounded(10) == 0) {
                painter.fillRect(QRect(random.bounded(1600), y, 100 + random.bounded(300), 60),
                                 QColor::fromHsv(random.bounded(360), 160, 230));
            }
            QString line;
            // Fourteen words made of random 32-bit numbers written in base 36, each followed by a
            // space, give lines of varied length and glyphs.
            for (int w = 0; w < 14; ++w)
                line += QString::number(random.generate(), 36) + QLatin1Char(' ');
            painter.setPen(Qt::black);
            painter.drawText(20 + random.bounded(40), y + 18, line);
        }
        setGeometry(kContentArea);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The offset steps 7 rows per tick and wraps modulo 2640 − 880 = 1760, so the slice
            // painted in paintEvent never runs past the page's end; from 1757 the next offset is
            // 1764 % 1760 = 4. It relies on setGeometry having fixed height() at 880 before the
            // first tick.
            m_offset = (m_offset + 7) % (m_page.height() - height());
            update();
        });
        // Integer division gives a 33 ms interval, about 30.3 ticks a second, close to the capture
        // rate.
        m_timer.start(1000 / kFps);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Copies the window-sized slice of the page that starts at row m_offset, with no scaling.
        painter.drawImage(0, 0, m_page, 0, m_offset, width(), height());
    }

private:
    QImage m_page;
    QTimer m_timer;
    int m_offset = 0;
};

// A still form over the content area; a 200 x 100 field in it changes ten times a second and
// the pointer circles over the form.
class StillContentWindow : public QWidget
{
public:
    StillContentWindow()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        setGeometry(kContentArea);
        // update(kField) invalidates only the field rectangle, so the event's rect in paintEvent
        // is that field and only those 200 × 100 pixels change on screen; the pointer moves on its
        // own timer.
        connect(&m_fieldTimer, &QTimer::timeout, this, [this] {
            ++m_count;
            update(kField);
        });
        // 100 ms gives the ten changes per second.
        m_fieldTimer.start(100);
        connect(&m_pointerTimer, &QTimer::timeout, this, [this] {
            // 0.05 rad per 33 ms tick walks an ellipse 300 px wide and 200 px tall around (960,
            // 440); one lap takes 2π / 0.05 ≈ 126 ticks, about 4.2 s.
            m_angle += 0.05;
            QCursor::setPos(960 + int(300 * std::cos(m_angle)), 440 + int(200 * std::sin(m_angle)));
        });
        m_pointerTimer.start(1000 / kFps);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        // Only the invalidated rectangle is cleared; Qt clips painting in a paint event to the
        // update region, so redrawing the whole form below leaves unchanged rows untouched.
        painter.fillRect(event->rect(), QColor(245, 245, 245));
        QFont font = painter.font();
        font.setPixelSize(18);
        painter.setFont(font);
        for (int row = 0; row < 12; ++row) {
            const QRect label(200, 60 + row * 64, 300, 40);
            painter.setPen(Qt::black);
            painter.drawText(label, Qt::AlignVCenter, QStringLiteral("Field %1").arg(row + 1));
            painter.setPen(QColor(160, 160, 160));
            painter.drawRect(QRect(560, 60 + row * 64, 900, 40));
        }
        // The hue steps 17 degrees per change and wraps at 360, e.g. count 22 gives 374 % 360 =
        // 14, so consecutive states differ in colour as well as text.
        painter.fillRect(kField, QColor::fromHsv((m_count * 17) % 360, 120, 240));
        painter.setPen(Qt::black);
        painter.drawText(kField, Qt::AlignCenter, QStringLiteral("typed %1").arg(m_count));
    }

private:
    // Spans x 1500 to 1699 and y 300 to 399, right of the input boxes, which end at x 1460, and
    // inside kContentArea.
    static constexpr QRect kField{1500, 300, 200, 100};
    QTimer m_fieldTimer;
    QTimer m_pointerTimer;
    int m_count = 0;
    double m_angle = 0;
};

// CPU is user plus system seconds; memory is the peak resident size in megabytes.
struct Usage
{
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

// tv_usec is in microseconds: {2, 500000} gives 2.5 s.
double seconds(const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Builds a null-terminated argv whose pointers point into storage, which must outlive the
// posix_spawnp call; returns the child's pid, or -1 if the spawn failed. The child is not waited
// for here; callers reap it.
pid_t spawn(const QStringList &arguments)
{
    std::vector<QByteArray> storage;
    std::vector<char *> argv;
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // The p variant searches PATH for argv[0], so "ffmpeg" needs no full path.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// A nested event loop instead of a sleep keeps Qt timers, paints and the session's callbacks
// running while the caller waits.
void waitMs(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

pid_t startStimulus(int recordSeconds)
{
    // Flashes start at 1.0 s and repeat every 2.0 s; recordSeconds / 2 − 1 keeps the last one
    // inside the recording, e.g. 30 s gives 14 flashes, the last at 27 s, and short recordings
    // still get one.
    const int count = std::max(1, recordSeconds / 2 - 1);
    // Re-runs this same executable in --stimulus mode as a separate process with its own event
    // loop.
    return spawn({QCoreApplication::applicationFilePath(), QStringLiteral("--stimulus"), QStringLiteral("1.0"),
                  QStringLiteral("2.0"), QString::number(count)});
}

// CPU seconds per thread name of this process, to see where the time goes.
std::map<QString, double> threadCpu()
{
    std::map<QString, double> result;
    // The stat file's times are in clock ticks; dividing by _SC_CLK_TCK turns them into seconds.
    const double ticks = double(sysconf(_SC_CLK_TCK));
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(stat.readAll());
        // The name sits between the first '(' and the last ')'; searching for the last ')' keeps a
        // name that itself contains ')' whole.
        const qsizetype open = text.indexOf(QLatin1Char('('));
        const qsizetype close = text.lastIndexOf(QLatin1Char(')'));
        const QString name = text.mid(open + 1, close - open - 1);
        // Fields after ") " start at the state field, so indices 11 and 12 are the thread's user
        // and system times; threads sharing a name are summed into one entry.
        const QStringList fields = text.mid(close + 2).split(QLatin1Char(' '));
        if (fields.size() > 12)
            result[name] += (fields[11].toDouble() + fields[12].toDouble()) / ticks;
    }
    return result;
}

// Records through a RecordingSession on this process's event loop; only the outcome callback is
// used, and the returned figures cover this whole process from before start to after the session
// ends.
std::optional<Usage> recordWithSession(int recordSeconds, const QString &path)
{
    std::optional<RecordingSession::Outcome> outcome;
    auto session = RecordingSession::create(
        std::nullopt, QString(), [](double) {}, [&](const RecordingSession::Outcome &o) { outcome = o; },
        [](float) {}, LinuxPlatform::capture(), path);
    // Taken before start so that the session's start-up CPU is counted.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    auto started = QCoro::waitFor(session->start());
    if (!started.ok()) {
        std::fprintf(stderr, "session start failed\n");
        return std::nullopt;
    }
    const pid_t stimulus = startStimulus(recordSeconds);
    waitMs(recordSeconds * 1000);
    // Per-thread times are totals since each thread began, not deltas from before, and they are
    // read before stop, so work done after stop is not in them.
    for (const auto &[name, cpu] : threadCpu())
        std::printf("  thread %-16s %6.2f s\n", qPrintable(name), cpu);
    session->stop();
    // Polls every 20 ms until the outcome callback fires; there is no time limit.
    while (!outcome)
        waitMs(20);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    waitpid(stimulus, nullptr, 0);
    std::printf("  user %.2f s, system %.2f s, minor faults %ld\n", seconds(after.ru_utime) - seconds(before.ru_utime),
                seconds(after.ru_stime) - seconds(before.ru_stime), after.ru_minflt - before.ru_minflt);
    if (outcome->kind != RecordingSession::Outcome::Kind::finished) {
        std::fprintf(stderr, "session did not finish\n");
        return std::nullopt;
    }
    // ru_maxrss is in kilobytes on Linux and is the lifetime peak, not a delta, so it includes
    // everything this process held before recording.
    return Usage{seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime),
                 double(after.ru_maxrss) / 1024.0};
}

std::optional<Usage> recordWithFfmpeg(int recordSeconds, const QString &path, const QSize &size)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    // x11grab of the whole primary screen at 30 fps plus the default PulseAudio source, stopped
    // after recordSeconds by -t, encoded with x264 ultrafast with a forced keyframe every 2 s and
    // mono 44.1 kHz AAC at 64 kbit/s.
    const pid_t ffmpeg = spawn({QStringLiteral("ffmpeg"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                                QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-thread_queue_size"),
                                QStringLiteral("64"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                                QStringLiteral("-framerate"), QString::number(kFps), QStringLiteral("-video_size"),
                                QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), QStringLiteral("-i"),
                                display, QStringLiteral("-thread_queue_size"), QStringLiteral("64"),
                                QStringLiteral("-f"), QStringLiteral("pulse"), QStringLiteral("-i"),
                                QStringLiteral("default"), QStringLiteral("-t"), QString::number(recordSeconds),
                                QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                QStringLiteral("ultrafast"), QStringLiteral("-crf"), QStringLiteral("23"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-force_key_frames"),
                                QStringLiteral("expr:gte(t,n_forced*2)"), QStringLiteral("-c:a"),
                                QStringLiteral("aac"), QStringLiteral("-ac"), QStringLiteral("1"),
                                QStringLiteral("-ar"), QStringLiteral("44100"), QStringLiteral("-b:a"),
                                QStringLiteral("64k"), path});
    if (ffmpeg < 0)
        return std::nullopt;
    waitMs(300); // ffmpeg's own start-up
    const pid_t stimulus = startStimulus(recordSeconds);
    int status = 0;
    rusage usage{};
    // WNOHANG with short waits keeps the event loop alive; wait4 fills usage with ffmpeg's own CPU
    // and peak memory, unlike recordWithSession, which measures this process.
    while (wait4(ffmpeg, &status, WNOHANG, &usage) == 0)
        waitMs(50);
    waitpid(stimulus, nullptr, 0);
    // A signal or a non-zero exit code counts as a failed recording.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Usage{seconds(usage.ru_utime) + seconds(usage.ru_stime), double(usage.ru_maxrss) / 1024.0};
}

// Holds the video duration in seconds, frames decoded, frames a 30 fps stream of that duration
// should hold, the median audio-minus-video offset, and how many tone-flash pairs it came from.
struct Analysis
{
    double duration = 0;
    int64_t frames = 0;
    int64_t expected = 0;
    std::optional<double> offsetMs;
    size_t events = 0;
};

Analysis analyse(const QString &path)
{
    Analysis result;
    const MovieProbe::Info info = MovieProbe::info(path);
    result.duration = info.videoDuration;
    const auto frames = MovieProbe::frameMeans(path, kFlashArea);
    result.frames = int64_t(frames.size());
    // Rounds to the nearest frame: 29.97 s × 30 = 899.1 gives 899.
    result.expected = std::llround(info.videoDuration * kFps);
    const std::vector<double> flashes = MovieProbe::flashes(frames);
    int rate = 0;
    double audioStart = 0;
    const auto samples = MovieProbe::audioSamples(path, &rate, &audioStart);
    std::vector<double> offsets;
    if (rate > 0) {
        for (double tone : MovieProbe::soundOnsets(samples, rate, 0.2f, 0.3)) {
            for (double flash : flashes) {
                // Tone onsets are shifted by the audio stream's start time onto the video
                // timeline, and only pairs within 0.5 s count; with the stimulus's flashes 2 s
                // apart, each tone matches at most one of them.
                if (std::fabs(tone + audioStart - flash) < 0.5)
                    offsets.push_back(tone + audioStart - flash);
            }
        }
    }
    result.events = offsets.size();
    if (!offsets.empty()) {
        std::sort(offsets.begin(), offsets.end());
        // Upper median of the sorted offsets, in ms: four offsets use index 2. A positive value
        // means the sound comes after the flash.
        result.offsetMs = offsets[offsets.size() / 2] * 1000;
    }
    return result;
}

QString offsetText(const Analysis &a)
{
    // One decimal place with the pair count, or "n/a" when no tone met a flash.
    return a.offsetMs ? QStringLiteral("%1 (%2 events)").arg(*a.offsetMs, 0, 'f', 1).arg(a.events)
                      : QStringLiteral("n/a");
}

// Records with the session first, then with ffmpeg after a one-second pause, never both at once,
// so each has the screen and microphone to itself; returns 1 if either recording fails, otherwise
// 0.
int compare(int recordSeconds, const QString &outDir, const QString &caseName, double cpuTarget)
{
    // The primary screen's size becomes ffmpeg's -video_size.
    const QSize size = QGuiApplication::primaryScreen()->size();
    const QString ours = outDir + QStringLiteral("/lumko.mov");
    const QString theirs = outDir + QStringLiteral("/ffmpeg.mov");
    const auto ourUsage = recordWithSession(recordSeconds, ours);
    waitMs(1000);
    const auto theirUsage = recordWithFfmpeg(recordSeconds, theirs, size);
    if (!ourUsage || !theirUsage) {
        std::fprintf(stderr, "a recording failed\n");
        return 1;
    }
    const Analysis a = analyse(ours);
    const Analysis b = analyse(theirs);
    // CPU seconds per second of video written, so recordings of different lengths compare.
    const double ourCpu = ourUsage->cpuSeconds / a.duration;
    const double theirCpu = theirUsage->cpuSeconds / b.duration;
    std::printf("capture benchmark: %d s of %dx%d %s at %d fps with the microphone\n", recordSeconds,
                size.width(), size.height(), qPrintable(caseName), kFps);
    std::printf("%-28s %22s %22s %8s\n", "", "lumko session", "ffmpeg CLI", "ratio");
    std::printf("%-28s %22.3f %22.3f %7.2fx   (target <= %.2fx: %s)\n", "CPU s per recorded s", ourCpu, theirCpu,
                ourCpu / theirCpu, cpuTarget, ourCpu / theirCpu <= cpuTarget ? "met" : "MISSED");
    std::printf("%-28s %22.1f %22.1f %7.2fx\n", "peak memory (MB)", ourUsage->peakMegabytes, theirUsage->peakMegabytes,
                ourUsage->peakMegabytes / theirUsage->peakMegabytes);
    // max(1, expected) avoids a division by zero; 897 of 900 frames prints 897/900 (99.7%).
    const QString ourFrames = QStringLiteral("%1/%2 (%3%)").arg(a.frames).arg(a.expected).arg(100.0 * a.frames / std::max<int64_t>(1, a.expected), 0, 'f', 1);
    const QString theirFrames = QStringLiteral("%1/%2 (%3%)").arg(b.frames).arg(b.expected).arg(100.0 * b.frames / std::max<int64_t>(1, b.expected), 0, 'f', 1);
    std::printf("%-28s %22s %22s            (target >= 99%%)\n", "frames written/expected", qPrintable(ourFrames),
                qPrintable(theirFrames));
    std::printf("%-28s %22s %22s            (target |x| <= 20 ms)\n", "A/V offset ms (audio-video)",
                qPrintable(offsetText(a)), qPrintable(offsetText(b)));
    std::printf("%-28s %22.2f %22.2f\n", "video duration s", a.duration, b.duration);
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // Built first in every mode, since the windows, primaryScreen and waitMs's event loops all
    // need it.
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The content modes run until the application is quit or the process is killed.
    if (args.size() >= 2 && args[1] == QLatin1String("--content")) {
        ContentWindow window;
        window.show();
        return app.exec();
    }
    if (args.size() >= 5 && args[1] == QLatin1String("--stimulus")) {
        // Arguments are FIRST, PERIOD and N from the command line, as startStimulus passes them;
        // wait blocks until the stimulus finishes.
        SyncStimulus stimulus(QStringLiteral("lumko_sink"), args[2].toDouble(), args[3].toDouble(), args[4].toInt());
        stimulus.start();
        stimulus.wait();
        return 0;
    }
    if (args.size() >= 2 && args[1] == QLatin1String("--still-content")) {
        StillContentWindow window;
        window.show();
        return app.exec();
    }
    // Without CASE the content is called "changing content", and without TARGET the CPU ratio
    // aimed at is 0.45.
    if (args.size() >= 4 && args[1] == QLatin1String("--compare"))
        return compare(args[2].toInt(), args[3], args.size() >= 5 ? args[4] : QStringLiteral("changing content"),
                       args.size() >= 6 ? args[5].toDouble() : 0.45);
    std::fprintf(stderr, "usage: bench_capture --content | --still-content | --stimulus FIRST PERIOD N | --compare "
                         "SECONDS OUTDIR [CASE TARGET]\n");
    // Exit code 2 marks a usage error, apart from compare's 1 for a failed recording.
    return 2;
}
