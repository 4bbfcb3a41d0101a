#pragma once

#include <memory>

// One picture taken from a movie, held in the media layer's own form.
class MovieImage
{
public:
    virtual ~MovieImage() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

using MovieImagePtr = std::shared_ptr<const MovieImage>;
