/*
 * Reads movies through FFmpeg: a duration comes from the header unless the stream indexes disagree
 * by more than a second, and only FfmpegImage pictures can be downsampled or JPEG-encoded.
 */
#pragma once

#include "platform/MovieMedia.h"

// Movie reading and conversion with FFmpeg (demuxing, decoding, swscale) and libjpeg-turbo.
class FfmpegMovieMedia : public MovieMedia
{
public:
    FfmpegMovieMedia();

    Result<MediaTime, Error> loadDuration(const QString &moviePath) override;
    Result<bool, Error> loadHasVideoTrack(const QString &moviePath) override;
    std::unique_ptr<AudioExportSession> makeAudioExportSession(const QString &moviePath) override;
    std::unique_ptr<FrameGenerator> makeFrameGenerator(const QString &moviePath, std::vector<MediaTime> times,
                                                       MediaTime tolerance, int decoderThreads = 1) override;
    // Returns null when the image is not an FfmpegImage or scaling fails, and the image itself
    // when it already fits the limit.
    MovieImagePtr downsample(const MovieImagePtr &image, int limit) override;
    Result<QByteArray, Error> encodeJpeg(const MovieImage &image, double quality) override;
};
