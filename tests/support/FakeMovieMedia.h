#pragma once

#include "platform/MovieMedia.h"

#include <QSet>

#include <functional>
#include <optional>

// A scripted media layer for the processor's decisions. Requested times are counted by their
// ordinal (2 s is 0, 4 s is 1 ...); pictures are 1920 x 1080 unless told otherwise, and their
// "JPEG" bytes read "picture <ordinal>". Configure before use; calls may come from any thread.
class FakeMovieMedia : public MovieMedia
{
public:
    struct Image : MovieImage
    {
        Image(int width_, int height_, int o) : w(width_), h(height_), ordinal(o) {}
        int width() const override { return w; }
        int height() const override { return h; }
        int w, h, ordinal;
    };

    Result<MediaTime, Error> duration = MediaTime{9'500'000, 1'000'000};
    Result<bool, Error> hasVideo = true;
    bool exportSetupFails = false;
    std::optional<Error> exportError;
    std::function<void(const QString &outputPath)> onExport;
    QSet<int> failingPictures;
    QSet<int> failingDownsamples;
    QSet<int> failingEncodes;
    int pictureWidth = 1920;
    int pictureHeight = 1080;
    double actualTimeOffset = 0.1; // the picture shows a time this far after the requested one

    static int ordinalOf(MediaTime time);

    Result<MediaTime, Error> loadDuration(const QString &moviePath) override;
    Result<bool, Error> loadHasVideoTrack(const QString &moviePath) override;
    std::unique_ptr<AudioExportSession> makeAudioExportSession(const QString &moviePath) override;
    std::unique_ptr<FrameGenerator> makeFrameGenerator(const QString &moviePath, std::vector<MediaTime> times,
                                                       MediaTime tolerance, int decoderThreads = 1) override;
    MovieImagePtr downsample(const MovieImagePtr &image, int limit) override;
    Result<QByteArray, Error> encodeJpeg(const MovieImage &image, double quality) override;
};
