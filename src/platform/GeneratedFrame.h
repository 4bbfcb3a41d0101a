#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "platform/MediaTime.h"
#include "platform/MovieImage.h"

// One answer of a frame generator: the time that was asked for and either the picture with the
// time it actually shows, or why none could be made.
struct GeneratedFrame
{
    struct Picture
    {
        MovieImagePtr image;
        MediaTime actualTime;
    };

    MediaTime requestedTime;
    Result<Picture, Error> picture;
};
