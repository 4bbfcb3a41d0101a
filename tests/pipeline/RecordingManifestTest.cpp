/*
 * Checks how RecordingManifest writes JSON: number gives the shortest text that reads back as the
 * same double, and encode escapes the audio name and refuses a non-finite frame time.
 */
#include "pipeline/RecordingManifest.h"

#include <gtest/gtest.h>

#include <limits>

TEST(RecordingManifestTest, NumbersTakeTheirShortestExactForm)
{
    // 0.0001 stays positional while 0.00001 becomes 1e-05, and 123456789012.5 keeps every digit
    // while 1e16 becomes 1e+16, so these pairs pin where the exponent form begins at each end.
    const std::pair<double, const char *> cases[] = {
        {2.0, "2"},
        {9.5, "9.5"},
        {180, "180"},
        {2.0016666666666665, "2.0016666666666665"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {0.000015, "1.5e-05"},
        {1e16, "1e+16"},
        {123456789012.5, "123456789012.5"},
        {0.0, "0"},
        {-3.25, "-3.25"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(RecordingManifest::number(value).toStdString(), text) << value;
}

TEST(RecordingManifestTest, NamesAreEscapedAndNonFiniteNumbersRefused)
{
    RecordingManifest manifest;
    manifest.audioFilename = QStringLiteral("a\"b/c.m4a");
    manifest.durationSeconds = 4;
    manifest.frames.append({QStringLiteral("frame-000.jpg"), 0, 2});
    const auto bytes = manifest.encode();
    ASSERT_TRUE(bytes.ok());
    // The quote and the slash each come out behind a backslash, and the writer puts a space on
    // each side of the colon.
    EXPECT_TRUE(bytes->contains(R"("audioFilename" : "a\"b\/c.m4a",)")) << bytes->toStdString();

    manifest.frames[0].timestampSeconds = std::numeric_limits<double>::quiet_NaN();
    const auto refused = manifest.encode();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().domain(), ErrorDomain::json);
}
