/*
 * Implements the scripted media layer. Duration and video-track answers come straight from the
 * fields, while the export session and frame generator it hands out keep a reference to this
 * object and read its settings at each call, so it must outlive them. A picture is known by the
 * ordinal of its requested time, carried inside Image through downsample and encodeJpeg, so each
 * failure set picks out single pictures.
 */
#include "support/FakeMovieMedia.h"

#include "pipeline/PrivateFile.h"

#include <cmath>

namespace {
class FakeExport : public AudioExportSession
{
public:
    explicit FakeExport(const FakeMovieMedia &media) : m_media(media) {}
    Result<void, Error> exportTo(const QString &outputPath, const CancellationToken &) override
    {
        // The hook runs before the error check, so a test sees the output path even for an export
        // that then fails.
        if (m_media.onExport)
            m_media.onExport(outputPath);
        if (m_media.exportError)
            return fail(*m_media.exportError);
        return PrivateFile::write(outputPath, "audio");
    }

private:
    // A reference: settings changed after the session was made still apply to its export.
    const FakeMovieMedia &m_media;
};

class FakeGenerator : public FrameGenerator
{
public:
    FakeGenerator(const FakeMovieMedia &media, std::vector<MediaTime> times) : m_media(media), m_times(std::move(times)) {}
    std::optional<GeneratedFrame> next() override
    {
        // Times are served in the order given; once all were served, nullopt ends the generation.
        if (m_next >= m_times.size())
            return std::nullopt;
        const MediaTime requested = m_times[m_next++];
        const int ordinal = FakeMovieMedia::ordinalOf(requested);
        // A failing ordinal still yields a frame carrying its requested time, with an
        // ffmpeg-domain error in place of the picture.
        if (m_media.failingPictures.contains(ordinal))
            return GeneratedFrame{requested, fail(Error(ErrorDomain::ffmpeg, -1, QStringLiteral("cannot decode")))};
        auto image = std::make_shared<FakeMovieMedia::Image>(m_media.pictureWidth, m_media.pictureHeight, ordinal);
        // With the default offset of 0.1, a request at 2 s gives a picture at 2.1 s.
        const MediaTime actual = MediaTime::fromSeconds(requested.seconds() + m_media.actualTimeOffset, 600);
        return GeneratedFrame{requested, GeneratedFrame::Picture{image, actual}};
    }

private:
    const FakeMovieMedia &m_media;
    std::vector<MediaTime> m_times;
    size_t m_next = 0;
};
} // namespace

// 2 s gives 0 and 4 s gives 1; 3 s gives lround(1.5) = 2, so ordinal 1.
int FakeMovieMedia::ordinalOf(MediaTime time) { return int(std::lround(time.seconds() / 2.0)) - 1; }

Result<MediaTime, Error> FakeMovieMedia::loadDuration(const QString &) { return duration; }

Result<bool, Error> FakeMovieMedia::loadHasVideoTrack(const QString &) { return hasVideo; }

std::unique_ptr<AudioExportSession> FakeMovieMedia::makeAudioExportSession(const QString &)
{
    if (exportSetupFails)
        return nullptr;
    return std::make_unique<FakeExport>(*this);
}

// Tolerance and decoder threads play no part in the fake.
std::unique_ptr<FrameGenerator> FakeMovieMedia::makeFrameGenerator(const QString &, std::vector<MediaTime> times,
                                                                   MediaTime, int)
{
    return std::make_unique<FakeGenerator>(*this, std::move(times));
}

MovieImagePtr FakeMovieMedia::downsample(const MovieImagePtr &image, int limit)
{
    // Only images made by this fake are expected here; the cast is what reads their ordinal.
    const auto &fake = static_cast<const Image &>(*image);
    if (failingDownsamples.contains(fake.ordinal))
        return nullptr;
    // The ordinal carries over to the smaller image, so an encode failure set for it still matches
    // after downsampling.
    const QSize size = fittedSize(fake.w, fake.h, limit);
    return std::make_shared<Image>(size.width(), size.height(), fake.ordinal);
}

Result<QByteArray, Error> FakeMovieMedia::encodeJpeg(const MovieImage &image, double)
{
    const auto &fake = static_cast<const Image &>(image);
    if (failingEncodes.contains(fake.ordinal))
        return fail(Error(QStringLiteral("turbojpeg"), -1, QStringLiteral("cannot encode")));
    // Ordinal 3 encodes as the bytes "picture 3".
    return QByteArray("picture ") + QByteArray::number(fake.ordinal);
}
