#pragma once

#include <QString>

#include <array>
#include <optional>

// Writes small QuickTime movies with the FFmpeg libraries for media tests. Every video frame
// shows its own frame number as a 4 x 4 grid of black and white blocks (bit 0 top left, row by
// row), big enough to survive scaling and JPEG, so a test can tell which frame a picture shows.
struct TestMovieRecipe
{
    enum class Audio { aac, pcm, none };

    int width = 320;
    int height = 240;
    int fps = 10;
    double seconds = 5.0;
    int keyframeInterval = 20; // frames between keyframes
    bool bFrames = false;
    bool video = true;
    bool yuv444 = false;       // allows odd sizes
    Audio audio = Audio::aac;
    bool audioFirst = false;   // "faststart": the index at the front of the file
    // Instead of frame numbers, every frame filled with this colour (0-255 RGB), stored as
    // limited-range YUV with the BT.709 matrix (marked so) or else BT.601 (unmarked); full range
    // (marked so) when asked.
    std::optional<std::array<int, 3>> solidRgb;
    bool bt709 = false;
    bool fullRange = false;
};

namespace TestMovieWriter {

// Empty on success, else what failed.
QString write(const QString &path, const TestMovieRecipe &recipe);

constexpr int gridSize = 4;

// The frame number shown by an 8-bit grey picture (row stride given), or -1.
int frameNumberOf(const unsigned char *grey, int width, int height, int stride);

// The frame number shown by a JPEG file, or -1; its size goes to width and height when given.
int frameNumberOfJpeg(const QString &path, int *width = nullptr, int *height = nullptr);

// The RGB colour at the centre of a JPEG (given as bytes).
std::array<int, 3> centreColourOfJpeg(const QByteArray &jpeg);

} // namespace TestMovieWriter
