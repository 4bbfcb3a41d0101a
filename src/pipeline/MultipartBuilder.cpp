/*
 * Writes the multipart body in one pass into a buffer reserved from a size estimate. Each part
 * starts with "--" and the boundary, then gets its headers, a blank line, its content and CRLF; a
 * closing boundary with two extra dashes ends the body.
 */
#include "pipeline/MultipartBuilder.h"

namespace {
constexpr QByteArrayView crlf = "\r\n";
constexpr QByteArrayView disposition = "Content-Disposition: form-data; name=\"";

// Lets std::visit pick the lambda that matches the part's type.
template <typename... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
} // namespace

QByteArray MultipartBuilder::build(const QList<Part> &parts) const
{
    const QByteArray b = boundary.toUtf8();
    QByteArray body;
    // The closing line takes the boundary plus 6 bytes, here rounded to 8; each part adds its file
    // data plus 256 for headers. Text values are not counted, so a long one makes append grow past
    // the reserve.
    qsizetype size = b.size() + 8;
    for (const Part &part : parts) {
        if (const auto *file = std::get_if<File>(&part))
            size += file->data.size();
        size += 256;
    }
    body.reserve(size);

    for (const Part &part : parts) {
        body.append("--").append(b).append(crlf);
        std::visit(Overloaded{
                       [&](const Text &text) {
                           body.append(disposition).append(text.name.toUtf8()).append('"').append(crlf);
                           body.append(crlf).append(text.value.toUtf8()).append(crlf);
                       },
                       [&](const File &file) {
                           body.append(disposition).append(file.name.toUtf8()).append("\"; filename=\"");
                           body.append(file.filename.toUtf8()).append('"').append(crlf);
                           body.append("Content-Type: ").append(file.mimeType.toUtf8()).append(crlf);
                           body.append(crlf).append(file.data).append(crlf);
                       },
                   },
                   part);
    }
    body.append("--").append(b).append("--").append(crlf);
    return body;
}
