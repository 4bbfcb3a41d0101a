/*
 * Checks the exact bytes MultipartBuilder writes. Each part is "--boundary" followed by headers, a
 * blank line, the data and CRLF. The body ends with "--boundary--". The result also reads back
 * through a strict parser.
 */
#include "pipeline/MultipartBuilder.h"

#include "support/MultipartForm.h"

#include <gtest/gtest.h>

TEST(MultipartBuilderTest, NoPartsIsTheClosingLineAlone)
{
    // With no parts only the closing boundary line is written.
    EXPECT_EQ(MultipartBuilder{QStringLiteral("B")}.build({}), QByteArray("--B--\r\n"));
}

TEST(MultipartBuilderTest, LaysOutTextAndFilePartsByteForByte)
{
    // The explicit length of 8 keeps the bytes after the NUL. The data also holds CRLF, a
    // boundary-like "--B" and a 0xff byte, all of which must pass through unchanged.
    const QByteArray data("\x00\x01\r\n--B\xff", 8);
    const QByteArray body = MultipartBuilder{QStringLiteral("xyz")}.build({
        MultipartBuilder::File{QStringLiteral("file"), QStringLiteral("a.m4a"), QStringLiteral("audio/m4a"), data},
        MultipartBuilder::Text{QStringLiteral("model"), QStringLiteral("whisper-1")},
        MultipartBuilder::Text{QStringLiteral("say\"q"), QStringLiteral("välue\r\nline")},
        MultipartBuilder::File{QStringLiteral("empty"), QStringLiteral("e.bin"), QStringLiteral("x/y"), {}},
    });
    // Text parts get no Content-Type. Their value is written as UTF-8 with embedded CRLF left as
    // is. An empty file still gets its blank line and closing CRLF.
    const QByteArray expected = "--xyz\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\"a.m4a\"\r\n"
                                "Content-Type: audio/m4a\r\n"
                                "\r\n"
                                + data + "\r\n"
                                "--xyz\r\n"
                                "Content-Disposition: form-data; name=\"model\"\r\n"
                                "\r\n"
                                "whisper-1\r\n"
                                "--xyz\r\n"
                                "Content-Disposition: form-data; name=\"say\"q\"\r\n" // quote unchanged
                                "\r\n"
                                "v\xc3\xa4lue\r\nline\r\n"
                                "--xyz\r\n"
                                "Content-Disposition: form-data; name=\"empty\"; filename=\"e.bin\"\r\n"
                                "Content-Type: x/y\r\n"
                                "\r\n"
                                "\r\n"
                                "--xyz--\r\n";
    EXPECT_EQ(body, expected);
}

TEST(MultipartBuilderTest, AStrictReaderGetsThePartsBack)
{
    const QByteArray body = MultipartBuilder{QStringLiteral("qm-boundary-1")}.build({
        MultipartBuilder::File{QStringLiteral("file"), QStringLiteral("audio.m4a"), QStringLiteral("audio/m4a"),
                               QByteArray(1000, '\r')},
        MultipartBuilder::Text{QStringLiteral("model"), QStringLiteral("whisper-1")},
    });
    // Round-trips 1000 carriage returns, which must not be mistaken for line ends.
    const auto form = MultipartForm::parse(body, "qm-boundary-1");
    ASSERT_TRUE(form);
    ASSERT_EQ(form->parts.size(), 2);
    EXPECT_EQ(form->parts[0].name, "file");
    EXPECT_EQ(form->parts[0].filename, QByteArray("audio.m4a"));
    EXPECT_EQ(form->parts[0].contentType, QByteArray("audio/m4a"));
    EXPECT_EQ(form->parts[0].data, QByteArray(1000, '\r'));
    EXPECT_EQ(form->parts[1].name, "model");
    // The text part carries no content type.
    EXPECT_FALSE(form->parts[1].contentType);
    EXPECT_EQ(form->parts[1].data, "whisper-1");
}
