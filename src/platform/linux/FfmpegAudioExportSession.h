#pragma once

#include "platform/AudioExportSession.h"
#include "platform/linux/FfmpegSupport.h"

#include <memory>

// Exports a movie's first audio track into an M4A file (the "ipod" muxer): AAC is copied packet
// for packet; any other codec is decoded and encoded to AAC.
class FfmpegAudioExportSession : public AudioExportSession
{
public:
    // None when the movie cannot be opened or has no audio track that can become AAC.
    static std::unique_ptr<FfmpegAudioExportSession> create(const QString &moviePath);

    Result<void, Error> exportTo(const QString &outputPath, const CancellationToken &token) override;

private:
    FfmpegAudioExportSession(Ffmpeg::Input input, int stream) : m_input(std::move(input)), m_stream(stream) {}

    Result<void, Error> copy(AVFormatContext *output, const CancellationToken &token);
    Result<void, Error> reencode(AVFormatContext *output, const CancellationToken &token);

    Ffmpeg::Input m_input;
    int m_stream;
};
