/*
 * Holds a decoded or scaled AVFrame as a MovieImage, so the FFmpeg code can later take the raw
 * frame back to scale it or encode it as JPEG.
 */
#pragma once

#include "platform/MovieImage.h"
#include "platform/linux/FfmpegSupport.h"

// A decoded or converted picture: a reference-counted AVFrame.
class FfmpegImage : public MovieImage
{
public:
    explicit FfmpegImage(Ffmpeg::Frame frame) : m_frame(std::move(frame)) {}
    int width() const override { return m_frame->width; }
    int height() const override { return m_frame->height; }
    const AVFrame *frame() const { return m_frame.get(); }

private:
    Ffmpeg::Frame m_frame;
};
