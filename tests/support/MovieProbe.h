#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

// Reads a movie back with the FFmpeg libraries, for tests and benchmarks.
namespace MovieProbe {

struct Info
{
    bool opened = false;
    int videoStreams = 0;
    int audioStreams = 0;
    QString videoCodec;
    QString audioCodec;
    QString pixelFormat;
    int width = 0;
    int height = 0;
    int sampleRate = 0;
    int channels = 0;
    int64_t audioBitRate = 0;
    double videoStart = 0;
    double videoDuration = 0;
    double audioStart = 0;
    double audioDuration = 0;
    int64_t videoFrames = 0;
};

struct FrameSample
{
    double time = 0; // seconds
    QColor mean;     // mean colour of the area asked for
    bool keyframe = false;
};

Info info(const QString &path);
// Whether the demuxer heeds the file's edit list (FFmpeg's default) or reads every stored sample
// as it lies, as a reader that knows nothing of edit lists does.
enum class EditList { heeded, ignored };

// The audio track decoded to mono floats, every sample in decoding order from the first one
// decoded; startTime receives the track's first time stamp.
std::vector<float> audioSamples(const QString &path, int *sampleRate = nullptr, double *startTime = nullptr,
                                EditList editList = EditList::heeded);
// Every decoded frame with the mean colour of area (movie pixels).
std::vector<FrameSample> frameMeans(const QString &path, const QRect &area);
// Every decoded frame as an RGB picture.
std::vector<QImage> pictures(const QString &path);

// Times of the frames whose area turned light (lightness over half) from dark in the frame before.
std::vector<double> flashes(const std::vector<FrameSample> &frames);
// Onsets of loud sound (|x| > threshold after at least quietSeconds of quiet), in seconds.
std::vector<double> soundOnsets(const std::vector<float> &samples, int sampleRate, float threshold,
                                double quietSeconds);
double rms(const std::vector<float> &samples, size_t from = 0, size_t to = size_t(-1));

} // namespace MovieProbe
