#pragma once

#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One captured screen image: 32-bit BGRA rows (alpha unused), stamped on the media clock.
// The pixels stay valid as long as a copy of the frame (its storage) is alive; a source
// reuses the storage only once every copy is gone.
struct VideoFrame
{
    // Values of the capture status attachment.
    enum Status : int { complete = 0, idle = 1, blank = 2 };

    int width = 0;
    int height = 0;
    int stride = 0; // bytes per row
    const uint8_t *pixels = nullptr;
    std::shared_ptr<const void> storage;
    int64_t ptsNs = 0; // MediaClock time at which the image was taken
    bool dataReady = true;
    // The frame's capture status; absent when the source attached none.
    std::optional<int> status;
    // The source's count of the frames it delivered, and the parts of this frame that differ from
    // the one it delivered before (absent: unknown, take all as changed). A consumer that kept the
    // previous frame need only look again at these.
    uint64_t sequence = 0;
    std::optional<std::vector<QRect>> changed;
};
